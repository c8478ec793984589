// Renders the transition screen, the Legacy Dashboard sheet in each engine state (and with
// keyboard focus on controls of its page) and the whole main window on each branch, in both
// schemes.
#include "Appearance.h"
#include "ApplicationScreens.h"
#include "BrandTransitionView.h"
#include "ButtonFocusStyle.h"
#include "Fonts.h"
#include "LegacyDashboardSheet.h"
#include "MainWebViewLoader.h"
#include "ReloadableMainWebView.h"
#include "RootView.h"
#include "Screenshots.h"
#include "ScriptedEngine.h"
#include "SharedNames.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <functional>

namespace {

// Grabs every shot into one directory and remembers whether all of them saved.
class Shots {
public:
    explicit Shots(QString directory) : m_directory(std::move(directory)) {}
    bool ok() const { return m_ok; }

    // Makes the widget anew in each scheme and grabs it unshown, because showing a legacy sheet
    // would start its engine.
    void take(const QString& name, const std::function<QWidget*()>& make,
              const std::function<void(QWidget*)>& ready = {}) {
        // Light first, then dark, giving the -light.png and -dark.png files.
        for (const bool dark : {false, true}) {
            // The scheme and palette are set before make runs, so the widget is built in that
            // scheme.
            Appearance::setOverride(dark ? Appearance::Override::Dark : Appearance::Override::Light);
            QApplication::setPalette(Screenshots::palette(dark));
            // The widget is owned only for this round: it is deleted after its grab, before the
            // other scheme's copy is made.
            std::unique_ptr<QWidget> widget(make());
            if (ready)
                ready(widget.get());
            // Runs pending events so queued work lands before the grab.
            QCoreApplication::processEvents();
            const QString file =
                m_directory + QStringLiteral("/app-") + name + (dark ? "-dark.png" : "-light.png");
            // One failed save makes ok false without stopping the remaining shots.
            m_ok &= widget->grab().save(file);
        }
        Appearance::setOverride(Appearance::Override::None);
    }

private:
    QString m_directory;
    bool m_ok = true;
};

// Replaces the whole configuration file in the shared folder with these libraries.
void writeConfiguration(const TestEnvironment& environment, const QJsonArray& libraries) {
    QJsonObject config{{"config_version", 1}, {"libraries", libraries}};
    QFile file(environment.sharedDir() + "/kolvane_backup_gui_config.json");
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(config).toJson());
}

QJsonArray fiveLibraries(const QString& backupDir) {
    struct Row {
        const char* name;
        const char* status;
        const char* error;
        double seconds;
    };
    const Row rows[] = {
        {"Commercial_Spots", "success", "", 42.5},
        {"Feature_Film_Production_Library_2026", "failed",
         "pg_dump: error: connection to server at \"127.0.0.1\", port 5432 failed: FATAL: password "
         "authentication failed for user \"kolvane\"",
         12.0},
        {"Archive_2025", "success", "", 380.2},
        {"Documentary_Series_Season_3", "running", "", 0},
        {"Music_Video_Edits", "", "", 0},
    };
    QJsonArray libraries;
    int index = 0;
    for (const Row& row : rows) {
        QJsonObject entry{{"dbname", row.name},
                          {"backup_dir", backupDir + "/Project Libraries/" + row.name},
                          {"interval_seconds", index % 2 ? 604800 : 86400},
                          {"backup_time", "02:00"},
                          {"enabled", index != 4}};
        // An empty status leaves out all status fields; only Music_Video_Edits has one.
        if (*row.status) {
            entry.insert("last_backup_status", row.status);
            entry.insert("last_backup_status_at", "2026-12-17 02:00:04");
            entry.insert("last_backup_error", row.error);
        }
        // Only rows with a duration get timing fields. The average is 1.1 times the last duration,
        // so 42.5 gives 46.75.
        if (row.seconds > 0) {
            entry.insert("last_backup_finished", "2026-12-16 02:00:47");
            entry.insert("last_duration_seconds", row.seconds);
            entry.insert("avg_duration_seconds", row.seconds * 1.1);
        }
        libraries.append(entry);
        ++index;
    }
    return libraries;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Fonts::applyToApplication();
    // A fixed style keeps the images independent of the desktop's default style.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    ButtonFocusStyle::applyToApplication();
    // Output goes to the first argument, or to the working directory when there is none.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    TestEnvironment environment;
    environment.installResources();
    // Set before any engine or web view starts, so their data and cache stay in the test
    // environment.
    qputenv("XDG_DATA_HOME", QFile::encodeName(environment.root() + "/data"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(environment.root() + "/cache"));
    qputenv("KOLVANE_BACKUP_REDUCE_MOTION", "1");
    Shots shots(out);

    shots.take(QStringLiteral("transition"), [] {
        auto* view = new BrandTransitionView();
        view->resize(1100, 760);
        return view;
    });

    // The sheet is grabbed without being shown where showing it would start the engine.
    const auto sheetOf = [](PythonService& service) {
        return [&service]() -> QWidget* {
            auto* sheet = new LegacyDashboardSheet(service, MainWebViewLoader::factory());
            sheet->resize(1040, 720);
            return sheet;
        };
    };
    // Never asked to start.
    ScriptedEngine stopped;
    shots.take(QStringLiteral("legacy-stopped"), sheetOf(stopped.service()));
    ScriptedEngine failed;
    // A zero limit gives up at once, and ensure swallows the startup error.
    failed.ensure(0);
    shots.take(QStringLiteral("legacy-failed"), sheetOf(failed.service()));
    ScriptedEngine starting(ScriptedEngine::silentScript());
    // The script never answers and the wait is 300 s, so the service is still starting when the
    // sheet is grabbed; the call's result is discarded.
    starting.service().setLaunchWaitSeconds(300);
    starting.service().ensureEngineRunning(300);
    shots.take(QStringLiteral("legacy-starting"), sheetOf(starting.service()));

    // The engine stand-in's own page in the web view.
    PythonService engine(environment.resourcesDir(), ScriptedEngine().port());
    // Waits up to 20 s for the engine; a startup failure is ignored and the shots go on.
    QCoro::waitFor([](PythonService* service) -> QCoro::Task<> {
        try {
            co_await service->ensureEngineRunning(20);
        } catch (const PythonService::StartupError&) {
        }
    }(&engine));
    // Unlike the other shots, this one shows the sheet so its web view loads. It waits up to 30 s
    // for a page title, then 1.5 s more for the page to draw.
    const auto showPage = [](QWidget* sheet) {
        sheet->show();
        QWidget* web = sheet->findChild<ReloadableMainWebView*>()->webView();
        QTRY_VERIFY_WITH_TIMEOUT(!web->property("title").toString().isEmpty(), 30000);
        QTest::qWait(1500);
    };
    shots.take(QStringLiteral("legacy-running"), sheetOf(engine), showPage);

    // The page at the sheet's smallest size with five libraries of long names, paths and texts.
    writeConfiguration(environment, fiveLibraries(environment.backupDir()));
    shots.take(QStringLiteral("legacy-running-five-libraries"), sheetOf(engine), showPage);

    // Keyboard focus in the page: its first button, the first library's check box and its name
    // field, each reached by Tab from the sheet's Reload.
    for (const auto& [name, tabs] :
         {std::pair{QStringLiteral("button"), 1}, std::pair{QStringLiteral("check-box"), 2},
          std::pair{QStringLiteral("field"), 6}})
        shots.take(
            QStringLiteral("legacy-page-focused-") + name, sheetOf(engine), [&, tabs = tabs](QWidget* sheet) {
                // Focus starts on Reload with a Tab reason, and each Tab key moves it once: 1
                // reaches the button, 2 the check box and 6 the name field.
                showPage(sheet);
                // Makes the sheet active so the key clicks reach it.
                QApplication::setActiveWindow(sheet);
                sheet->findChild<QWidget*>(QStringLiteral("reloadButton"))->setFocus(Qt::TabFocusReason);
                for (int tab = 0; tab < tabs; ++tab) {
                    QTest::keyClick(sheet->windowHandle(), Qt::Key_Tab);
                    QTest::qWait(300);
                }
                QTest::qWait(700);
            });

    // The whole window on each branch, over the real screens and this engine; the dashboard
    // lists three libraries.
    {
        // Three enabled daily libraries replace the five for the window shots.
        QJsonArray libraries;
        for (const QString& name : {QStringLiteral("Feature_Film_2026"), QStringLiteral("Commercial_Spots"),
                                    QStringLiteral("Archive_2025")})
            libraries.append(QJsonObject{{"dbname", name},
                                         {"backup_dir", environment.backupDir() + "/" + name},
                                         {"interval_seconds", 86400},
                                         {"backup_time", "02:00"},
                                         {"enabled", true}});
        writeConfiguration(environment, libraries);
    }
    bool windowsWritten = true;
    for (const QString& branch :
         {QStringLiteral("wizard"), QStringLiteral("transition"), QStringLiteral("dashboard")}) {
        // Only the dashboard branch starts with setup complete; the wizard and transition branches
        // start without it.
        UserDefaults::standard().setValue(DefaultsKey::setupComplete, branch == QLatin1String("dashboard"));
        // A fresh window for each branch, destroyed at the end of its iteration.
        RootView window(engine, std::make_unique<ApplicationScreens>(engine));
        window.resize(1100, 760);
        window.show();
        // A window that is not exposed in time only produces a warning; the render still runs.
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("screenshots: the window was not exposed in time");
        QTest::qWait(300);
        if (branch == QLatin1String("transition")) {
            // Raises the transition's minimum duration to 600000 ms, which is ten minutes and far
            // beyond the 2 s wait before the render.
            window.model().brandTransition().setMinimumDurationMilliseconds(600000);
            window.model().openDashboardFromFirstRun();
        }
        // The dashboard's first load and the screens' own start-up work.
        QTest::qWait(2000);
        // Combined with the Shots result for the exit code.
        windowsWritten &= Screenshots::render(&window, out, QStringLiteral("app-window-") + branch);
    }
    engine.stop();
    // Exits with 0 only when every grab and every window render was saved.
    return shots.ok() && windowsWritten ? 0 : 1;
}
