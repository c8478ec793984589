#include "Appearance.h"
#include "DesktopColorScheme.h"
#include "FolderChooser.h"
#include "Workspace.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

} // namespace

// The desktop portal's settings as a desktop publishes them: the colour scheme, and a signal
// when it changes.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint colorScheme = 0;

public slots:
    QDBusVariant Read(const QString& group, const QString& key) {
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant(QString()));
        // The portal wraps its answer in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
    }
};

class DesktopIntegrationTest : public QObject {
    Q_OBJECT

private:
    QProcess m_daemon;
    QString m_address;
    FakePortal m_portal;
    QDBusConnection m_portalBus{QString()};

    void announce(const QString& group, const QString& key, uint value) {
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, settingsInterface, "SettingChanged");
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        QVERIFY(m_portalBus.send(signal));
    }

private slots:
    void initTestCase() {
        // A private session bus on which this test plays the desktop's portal.
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        QVERIFY(m_daemon.waitForReadyRead(10000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        m_portalBus = QDBusConnection::connectToBus(m_address, "kvb-portal");
        QVERIFY(m_portalBus.isConnected());
        QVERIFY(m_portalBus.registerService("org.freedesktop.portal.Desktop"));
        QVERIFY(m_portalBus.registerObject(portalPath, &m_portal, QDBusConnection::ExportAllSlots));
    }

    void cleanupTestCase() {
        QDBusConnection::disconnectFromBus("kvb-portal");
        QDBusConnection::disconnectFromBus("kvb-client");
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    void portalPreferenceIsReadAndFollowed() {
        m_portal.colorScheme = 1;
        const QDBusConnection client = QDBusConnection::connectToBus(m_address, "kvb-client");
        DesktopColorScheme scheme(client);
        // Asked without blocking: the answer comes on the event loop.
        QCOMPARE(scheme.preference(), DesktopColorScheme::Preference::none);
        QTRY_COMPARE(scheme.preference(), DesktopColorScheme::Preference::dark);

        QSignalSpy changed(&scheme, &DesktopColorScheme::preferenceChanged);
        announce("org.freedesktop.appearance", "color-scheme", 2);
        QTRY_COMPARE(scheme.preference(), DesktopColorScheme::Preference::light);
        // Other settings, and the same value again, change nothing.
        announce("org.freedesktop.appearance", "accent-color", 1);
        announce("org.gnome.desktop.interface", "color-scheme", 1);
        announce("org.freedesktop.appearance", "color-scheme", 2);
        announce("org.freedesktop.appearance", "color-scheme", 0);
        QTRY_COMPARE(scheme.preference(), DesktopColorScheme::Preference::none);
        QCOMPARE(changed.count(), 2);
    }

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
        QCOMPARE(DesktopColorScheme::fromPortalValue(value), preference);
    }

    void applicationPaletteFollowsTheDesktopLive() {
        const QPalette initial = QApplication::palette();
        // A forced scheme wins over the desktop and takes effect at once.
        qputenv("KOLVANE_BACKUP_APPEARANCE", "dark");
        Appearance::followDesktopScheme();
        QVERIFY(Appearance::isDark());
        QCOMPARE(QApplication::palette().color(QPalette::Base), Appearance::palette(true).color(QPalette::Base));
        qunsetenv("KOLVANE_BACKUP_APPEARANCE");
        QApplication::setPalette(initial);
        QVERIFY(!Appearance::isDark());

        m_portal.colorScheme = 1;
        QSignalSpy schemeChanged(Appearance::notifier(), &AppearanceNotifier::schemeChanged);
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
        QTRY_COMPARE(QApplication::palette().color(QPalette::Window), initial.color(QPalette::Window));
    }

    void foldersOpenWhereTheyExist() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkpath("backups/alpha"));
        const QString alpha = root.path() + "/backups/alpha";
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
        Workspace::setOpener([&](const QUrl& url) {
            opened.append(url);
            return true;
        });
        for (const auto& [given, nearest] : cases) {
            QCOMPARE(Workspace::nearestExistingFolder(given), nearest);
            // The chooser never opens at the process's working folder.
            QCOMPARE(FolderChooser::startDirectory(given), nearest.isEmpty() ? QDir::homePath() : nearest);
            opened.clear();
            QCOMPARE(Workspace::openPrivacySettings(given), !nearest.isEmpty());
            QCOMPARE(opened, nearest.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl::fromLocalFile(nearest)});
        }
        Workspace::setOpener({});
    }
};

QTEST_MAIN(DesktopIntegrationTest)
#include "tst_desktop_integration.moc"
