// The real executable from a first start through the setup wizard to the dashboard, and a second
// start straight to the dashboard, driven over the accessibility bus as a screen reader would.
#include "AccessibilityClient.h"
#include "AppLaunch.h"
#include "PgCluster.h"
#include "SymbolIcon.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Role name that waitFor pairs with a node's name; every button lookup in this file passes it.
const QString pushButton = QStringLiteral("push button");
// Shown only by the dashboard.
const QString dashboardMarker = QStringLiteral("Full Backup Now");

} // namespace

// Qt Test runs private slots in declaration order, so the second-start case depends on the first
// case having finished the wizard and written setupComplete into the settings file under m_root.
class AppEndToEndTest : public QObject {
    Q_OBJECT

private:
    // Holds the settings file and the shared folder for both starts; the application is launched
    // on this path, so both tests see one state.
    QTemporaryDir m_root;
    // Created in initTestCase with two database names and released in cleanupTestCase; its host,
    // port, user and password go into the shared configuration.
    std::unique_ptr<PgCluster> m_cluster;
    std::unique_ptr<AccessibilityClient> m_accessibility;

    QString sharedDir() const { return m_root.path() + "/Quenstead"; }
    QString settingsFile() const { return m_root.path() + "/settings.ini"; }

    // Adds the client's bus settings to the child's environment so that the launched application
    // appears on the same bus the test reads.
    std::unique_ptr<QProcess> launch() {
        QProcessEnvironment bus;
        m_accessibility->addTo(bus);
        return launchApplication(m_root.path(), bus);
    }

    // Quits through the menu, as a user would, so that the engine is stopped too.
    void quit(QProcess& process) {
        // A missing Quit item is tolerated: the process is then ended by the fallbacks below,
        // terminate after 15 s and kill after another 10 s.
        const AccessibilityClient::Node item = m_accessibility->waitFor("Quit", "menu item", 5000);
        if (!item.isNull())
            m_accessibility->press(item);
        if (!process.waitForFinished(15000)) {
            process.terminate();
            if (!process.waitForFinished(10000))
                process.kill();
        }
    }

    // Reads the INI file directly and compares against the string "true", so any other stored
    // value counts as not complete.
    bool setupComplete() const {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        return settings.value("setupComplete").toString() == "true";
    }

private slots:
    void initTestCase() {
        QVERIFY(QFile::exists(QStringLiteral(KVB_APP_EXECUTABLE)));
        // Without a message bus daemon or the accessibility bus service the test skips rather than
        // fails, since nothing could drive the window.
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty() ||
            !QFile::exists("/usr/share/dbus-1/services/org.a11y.Bus.service"))
            QSKIP("needs dbus-daemon and the accessibility bus (packages dbus-daemon, at-spi2-core)");
        m_cluster = std::make_unique<PgCluster>(QStringList{"Feature_Film_2026", "Commercial_Spots"});
        QVERIFY2(m_cluster->isRunning(), qPrintable(m_cluster->errorText()));
        QVERIFY(QDir().mkpath(sharedDir()));
        // Owner-only permissions on the folder, and on the configuration file below, because the
        // file carries the database password.
        QFile::setPermissions(sharedDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Connection details of the test cluster and an empty libraries list, so no library is
        // configured before the wizard runs.
        const QJsonObject config{{"config_version", 1},
                                 {"postgres_host", m_cluster->host()},
                                 {"postgres_port", m_cluster->port()},
                                 {"postgres_user", m_cluster->user()},
                                 {"postgres_password", m_cluster->password()},
                                 {"libraries", QJsonArray()}};
        QFile file(sharedDir() + "/kolvane_backup_gui_config.json");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        file.write(QJsonDocument(config).toJson());
        file.close();
        m_accessibility = std::make_unique<AccessibilityClient>();
        // The client must have found a session bus address; every later step talks over that bus.
        QVERIFY(!m_accessibility->sessionAddress().isEmpty());
    }

    void firstStartRunsTheWizardThenShowsTheDashboard() {
        std::unique_ptr<QProcess> app = launch();
        QVERIFY(app->waitForStarted(10000));
        // connect is retried for up to 20 s, since the application first has to register on the
        // bus.
        QTRY_VERIFY_WITH_TIMEOUT(m_accessibility->connect(), 20000);
        const auto start = m_accessibility->waitFor("Start Quick Setup", pushButton, 60000);
        QVERIFY2(!start.isNull(), "the wizard's welcome screen did not show");
        // A 100 ms wait only checks absence: the dashboard marker must not already be on screen
        // next to the welcome screen.
        QVERIFY(m_accessibility->waitFor(dashboardMarker, pushButton, 100).isNull());
        // The flag is false before the wizard and checked true after the dashboard appears, which
        // ties it to finishing the wizard.
        QVERIFY(!setupComplete());
        QVERIFY(m_accessibility->press(start));
        // Up to 180 s for the scan to reach the ready screen.
        const auto finish = m_accessibility->waitFor("Start Protecting My Projects", pushButton, 180000);
        QVERIFY2(!finish.isNull(), "the scan did not reach the ready screen");
        QVERIFY(m_accessibility->press(finish));
        QVERIFY2(!m_accessibility->waitFor(dashboardMarker, pushButton, 60000).isNull(), "no dashboard");
        QVERIFY(setupComplete());
        quit(*app);
    }

    void secondStartShowsTheDashboardAtOnce() {
        std::unique_ptr<QProcess> app = launch();
        QVERIFY(app->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(m_accessibility->connect(), 20000);
        QVERIFY2(!m_accessibility->waitFor(dashboardMarker, pushButton, 60000).isNull(), "no dashboard");
        // Short check that the wizard's welcome button does not show on this start.
        QVERIFY(m_accessibility->waitFor("Start Quick Setup", pushButton, 100).isNull());

        // Symbols are silent: no node reads out a symbol's internal name.
        const QStringList symbols = SymbolIcon::knownNames();
        // Walks every node of every application on the bus, not only this one; a node whose name
        // equals a known symbol name fails the test and shows that name.
        for (const AccessibilityClient::Node& application : m_accessibility->applications())
            for (const AccessibilityClient::Node& node : m_accessibility->descendants(application))
                QVERIFY2(!symbols.contains(m_accessibility->name(node)), qPrintable(m_accessibility->name(node)));

        // The legacy page reaches the bus as it is, without a start flag for the renderer.
        const auto legacy = m_accessibility->waitFor("Open Legacy Dashboard", "menu item", 5000);
        QVERIFY(!legacy.isNull());
        QVERIFY(m_accessibility->press(legacy));
        // Only a name is given, with an empty role; up to 90 s for the page to load and expose its
        // fields.
        QVERIFY2(!m_accessibility->waitFor("Backup Time", QString(), 90000).isNull(),
                 "the legacy page's fields did not reach the accessibility bus");
        quit(*app);
    }

    // Released in the reverse order of creation: the accessibility client before the cluster.
    void cleanupTestCase() {
        m_accessibility.reset();
        m_cluster.reset();
    }
};

QTEST_GUILESS_MAIN(AppEndToEndTest)
#include "tst_app_e2e.moc"
