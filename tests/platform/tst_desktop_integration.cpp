/*
 * Runs a private dbus-daemon and plays the desktop portal on it, so the colour scheme, the
 * application palette and the portal folder chooser can be driven without a real desktop. One
 * connection, "kvb-portal", registers the portal's well-known name and exports both fake adaptors
 * from one object at the portal path. The code under test talks over a second connection,
 * "kvb-client". The test pushes scheme changes as SettingChanged signals and answers folder
 * requests with Response signals on the request path the fake chooser computed. initTestCase must
 * run before any test because it sets the session bus address and makes both connections.
 */
#include "Appearance.h"
#include "DesktopColorScheme.h"
#include "FolderChooser.h"
#include "PortalFolderChooser.h"
#include "Workspace.h"

#include <QApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Both fake adaptors are exported at this path, and every SettingChanged signal is sent from it.
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

} // namespace

// The desktop portal's settings as a desktop publishes them: the colour scheme, and a signal
// when it changes.
class FakeSettings : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit FakeSettings(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    // What Read answers for appearance/color-scheme; the tests below treat 1 as dark, 2 as light
    // and 0 as no preference.
    uint colorScheme = 0;

public slots:
    // Any other group or key gets an empty string rather than a D-Bus error, so the client
    // receives a reply that is not a number.
    QDBusVariant Read(const QString& group, const QString& key) {
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant(QString()));
        // The portal wraps its answer in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
    }
};

// The portal's file chooser: records what it was asked and names the request object as the
// portal does; the test answers through that object's Response signal.
class FakeFileChooser : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")

public:
    explicit FakeFileChooser(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    // The client's unique bus name; it must be set before OpenFile is called, because the request
    // path is built from it.
    QString caller;
    QString title;
    QVariantMap options;
    QString requestPath;

public slots:
    QDBusObjectPath OpenFile(const QString&, const QString& givenTitle, const QVariantMap& givenOptions) {
        title = givenTitle;
        options = givenOptions;
        // For example caller ":1.42" becomes "1.42" and then "1_42", giving
        // ".../desktop/request/1_42/<handle_token>". Without a handle_token the path simply ends
        // in "/".
        QString sender = caller.mid(1);
        sender.replace('.', '_');
        requestPath = portalPath + "/request/" + sender + "/" + givenOptions.value("handle_token").toString();
        return QDBusObjectPath(requestPath);
    }
};

class DesktopIntegrationTest : public QObject {
    Q_OBJECT

private:
    QProcess m_daemon;
    QString m_address;
    // A plain object that owns both adaptors; registering it with ExportAdaptors publishes both
    // interfaces at portalPath.
    QObject m_portal;
    FakeSettings* m_settings = new FakeSettings(&m_portal);
    FakeFileChooser* m_chooser = new FakeFileChooser(&m_portal);
    // Starts as an unconnected connection with an empty name; initTestCase replaces it with the
    // real one.
    QDBusConnection m_portalBus{QString()};

    // Emits the portal's change signal from the portal connection, with the value wrapped in one
    // variant as a real SettingChanged carries it.
    void announce(const QString& group, const QString& key, uint value) {
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, settingsInterface, "SettingChanged");
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        QVERIFY(m_portalBus.send(signal));
    }

private slots:
    void initTestCase() {
        // A private session bus on which this test plays the desktop's portal.
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        // --print-address=1 writes the bus address to stdout; the first line read, trimmed, is
        // that address. The wait allows up to 10 s.
        QVERIFY(m_daemon.waitForReadyRead(10000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        // Set before any client connects, so code that opens the default session bus reaches this
        // daemon and not the user's desktop.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        m_portalBus = QDBusConnection::connectToBus(m_address, "kvb-portal");
        QVERIFY(m_portalBus.isConnected());
        // Claims the portal's well-known name so that calls addressed to it arrive at the fake
        // adaptors.
        QVERIFY(m_portalBus.registerService("org.freedesktop.portal.Desktop"));
        QVERIFY(m_portalBus.registerObject(portalPath, &m_portal, QDBusConnection::ExportAdaptors));
    }

    void cleanupTestCase() {
        // Both named connections are dropped before the daemon stops, so neither is left attached
        // to a dead bus.
        QDBusConnection::disconnectFromBus("kvb-portal");
        QDBusConnection::disconnectFromBus("kvb-client");
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    void portalPreferenceIsReadAndFollowed() {
        m_settings->colorScheme = 1;
        // connectToBus returns the existing connection when the name is already in use, so every
        // test shares one "kvb-client" connection and one unique name.
        const QDBusConnection client = QDBusConnection::connectToBus(m_address, "kvb-client");
        DesktopColorScheme scheme(client);
        // Asked without blocking: the answer comes on the event loop.
        QCOMPARE(scheme.preference(), DesktopColorScheme::Preference::none);
        // QTRY_COMPARE spins the event loop until the asynchronous Read reply lands; colorScheme 1
        // gives dark.
        QTRY_COMPARE(scheme.preference(), DesktopColorScheme::Preference::dark);

        // The spy is created after the initial read, so the startup change to dark is not counted.
        QSignalSpy changed(&scheme, &DesktopColorScheme::preferenceChanged);
        // 2 turns the scheme light, the first counted change.
        announce("org.freedesktop.appearance", "color-scheme", 2);
        QTRY_COMPARE(scheme.preference(), DesktopColorScheme::Preference::light);
        // Other settings, and the same value again, change nothing.
        announce("org.freedesktop.appearance", "accent-color", 1);
        announce("org.gnome.desktop.interface", "color-scheme", 1);
        announce("org.freedesktop.appearance", "color-scheme", 2);
        // Of the four announcements, only this 0 differs from the current light value; it gives
        // none, the second change, so the count is exactly 2.
        announce("org.freedesktop.appearance", "color-scheme", 0);
        QTRY_COMPARE(scheme.preference(), DesktopColorScheme::Preference::none);
        QCOMPARE(changed.count(), 2);
    }

    // Covers bare unsigned values, an unknown number and a string (both none), and values wrapped
    // in one and two D-Bus variants.
    void portalValuesAreUnwrapped_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<DesktopColorScheme::Preference>("preference");
        using P = DesktopColorScheme::Preference;
        QTest::newRow("dark") << QVariant(1u) << P::dark;
        QTest::newRow("light") << QVariant(2u) << P::light;
        QTest::newRow("no preference") << QVariant(0u) << P::none;
        QTest::newRow("unknown number") << QVariant(7u) << P::none;
        QTest::newRow("not a number") << QVariant(QStringLiteral("dark")) << P::none;
        QTest::newRow("wrapped once") << QVariant::fromValue(QDBusVariant(1u)) << P::dark;
        QTest::newRow("wrapped twice") << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(2u))))
                                       << P::light;
    }
    void portalValuesAreUnwrapped() {
        QFETCH(QVariant, value);
        QFETCH(DesktopColorScheme::Preference, preference);
        // fromPortalValue is static, so the unwrapping is checked without the bus.
        QCOMPARE(DesktopColorScheme::fromPortalValue(value), preference);
    }

    void applicationPaletteFollowsTheDesktopLive() {
        const QPalette initial = QApplication::palette();
        // A forced scheme wins over the desktop and takes effect at once.
        qputenv("KOLVANE_BACKUP_APPEARANCE", "dark");
        // With the environment variable set, the scheme is dark immediately, with no event loop
        // turn.
        Appearance::followDesktopScheme();
        QVERIFY(Appearance::isDark());
        QCOMPARE(QApplication::palette().color(QPalette::Base), Appearance::palette(true).color(QPalette::Base));
        qunsetenv("KOLVANE_BACKUP_APPEARANCE");
        QApplication::setPalette(initial);
        // The test expects isDark to turn false once the environment override is gone and the
        // starting palette is put back.
        QVERIFY(!Appearance::isDark());

        m_settings->colorScheme = 1;
        QSignalSpy schemeChanged(Appearance::notifier(), &AppearanceNotifier::schemeChanged);
        // Without the override, the scheme comes from the portal's Read asynchronously, hence the
        // QTRY below. The spy allows more than one emission.
        Appearance::followDesktopScheme();
        QTRY_VERIFY(Appearance::isDark());
        QVERIFY(schemeChanged.count() >= 1);
        // Standard widgets (fields, lists, scroll bars, tool tips) take the dark palette.
        const QPalette dark = QApplication::palette();
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::ToolTipBase})
            QVERIFY2(dark.color(role).lightnessF() < 0.3, qPrintable(QString::number(int(role))));
        QVERIFY(dark.color(QPalette::Text).lightnessF() > 0.8);

        announce("org.freedesktop.appearance", "color-scheme", 2);
        QTRY_VERIFY(!Appearance::isDark());
        QCOMPARE(QApplication::palette().color(QPalette::Base), Appearance::palette(false).color(QPalette::Base));
        announce("org.freedesktop.appearance", "color-scheme", 1);
        QTRY_VERIFY(Appearance::isDark());
        // No preference gives back the palette the application started with.
        announce("org.freedesktop.appearance", "color-scheme", 0);
        // Comparing Window against the palette saved at the start proves that "none" restores it
        // rather than keeping the light one.
        QTRY_COMPARE(QApplication::palette().color(QPalette::Window), initial.color(QPalette::Window));
    }

    void folderChooserUsesThePortal() {
        const QDBusConnection client = QDBusConnection::connectToBus(m_address, "kvb-client");
        // Lets the fake build the request path from the same unique name the client sees as its
        // own.
        m_chooser->caller = client.baseService();
        QTemporaryDir root;
        FolderChooser::Request request;
        request.title = "Choose Backup Destination";
        request.prompt = "Choose Folder";
        // This folder does not exist; the portal should be opened at root, its nearest existing
        // ancestor.
        request.startFolder = root.path() + "/not/made/yet";
        // The user picks a folder, then cancels a second time.
        for (const auto& [code, answer] : QList<std::pair<uint, std::optional<QString>>>{
                 {0, root.path() + "/chosen"}, {1, std::nullopt}}) {
            // The outer optional tells "no answer yet" apart from "answered with a cancel", which
            // is the inner nullopt.
            std::optional<std::optional<QString>> result;
            bool unavailable = false;
            PortalFolderChooser::choose(
                client, nullptr, request, [&](std::optional<QString> folder) { result = folder; },
                [&] { unavailable = true; });
            // Waits until OpenFile has reached the fake, so the request path exists before the
            // Response is sent.
            QTRY_VERIFY(!m_chooser->requestPath.isEmpty());
            QCOMPARE(m_chooser->title, request.title);
            QCOMPARE(m_chooser->options.value("directory").toBool(), true);
            QCOMPARE(m_chooser->options.value("accept_label").toString(), request.prompt);
            // Opened at the nearest folder that exists, as the portal wants it: bytes ending in a zero.
            QCOMPARE(m_chooser->options.value("current_folder").toByteArray(), root.path().toLocal8Bit() + '\0');
            QDBusMessage response = QDBusMessage::createSignal(m_chooser->requestPath,
                                                               "org.freedesktop.portal.Request", "Response");
            QVariantMap results;
            if (answer)
                results.insert("uris", QStringList{QUrl::fromLocalFile(*answer).toString()});
            response << code << results;
            QVERIFY(m_portalBus.send(response));
            QTRY_VERIFY(result.has_value());
            QCOMPARE(*result, answer);
            QVERIFY(!unavailable);
            // Cleared so the next round's wait needs a fresh OpenFile call.
            m_chooser->requestPath.clear();
        }
    }

    void folderChooserFallsBackWithoutAPortal() {
        // With no owner of the portal name, the call gets an error reply; only the unavailable
        // callback must fire. The name is re-registered at the end for the tests after this one.
        QVERIFY(m_portalBus.unregisterService("org.freedesktop.portal.Desktop"));
        const QDBusConnection client = QDBusConnection::connectToBus(m_address, "kvb-client");
        bool unavailable = false;
        bool answered = false;
        PortalFolderChooser::choose(client, nullptr, FolderChooser::Request{},
                                    [&](std::optional<QString>) { answered = true; }, [&] { unavailable = true; });
        QTRY_VERIFY(unavailable);
        QVERIFY(!answered);
        QVERIFY(m_portalBus.registerService("org.freedesktop.portal.Desktop"));
    }

    void foldersOpenWhereTheyExist() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkpath("backups/alpha"));
        const QString alpha = root.path() + "/backups/alpha";
        // Trailing slashes, missing descendants and ".." all resolve to alpha; surrounding spaces
        // are trimmed. Relative and empty input have no nearest folder.
        const struct {
            QString given;
            QString nearest;
        } cases[] = {
            {alpha, alpha},
            {alpha + "/", alpha},
            {alpha + "/not/yet/made", alpha},
            {root.path() + "/backups/../backups/alpha/new", alpha},
            {"  " + alpha + "  ", alpha},
            {"relative/folder", QString()},
            {QString(), QString()},
        };
        QList<QUrl> opened;
        // Replaces the real URL opener with a recorder that reports success, so nothing is opened
        // on the desktop. It is reset to empty at the end.
        Workspace::setOpener([&](const QUrl& url) {
            opened.append(url);
            return true;
        });
        for (const auto& [given, nearest] : cases) {
            QCOMPARE(Workspace::nearestExistingFolder(given), nearest);
            // The chooser never opens at the process's working folder.
            QCOMPARE(FolderChooser::startDirectory(given), nearest.isEmpty() ? QDir::homePath() : nearest);
            opened.clear();
            // Succeeds and opens exactly one URL, the nearest folder, only when one exists;
            // otherwise it returns false and opens nothing.
            QCOMPARE(Workspace::openPrivacySettings(given), !nearest.isEmpty());
            QCOMPARE(opened, nearest.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl::fromLocalFile(nearest)});
        }
        Workspace::setOpener({});
    }
};

// Because the widgets headers are included, QTEST_MAIN creates a QApplication, which the palette
// tests need.
QTEST_MAIN(DesktopIntegrationTest)
#include "tst_desktop_integration.moc"
