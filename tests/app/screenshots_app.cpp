// Renders the transition screen, the Legacy Dashboard sheet in each engine state and the whole
// main window on each branch, in both schemes.
#include "Appearance.h"
#include "ApplicationScreens.h"
#include "BrandTransitionView.h"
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

class Shots {
public:
    explicit Shots(QString directory) : m_directory(std::move(directory)) {}
    bool ok() const { return m_ok; }

    // Makes the widget anew in each scheme and grabs it unshown, because showing a legacy sheet
    // would start its engine.
    void take(const QString& name, const std::function<QWidget*()>& make,
              const std::function<void(QWidget*)>& ready = {}) {
        for (const bool dark : {false, true}) {
            Appearance::setOverride(dark ? Appearance::Override::Dark : Appearance::Override::Light);
            QApplication::setPalette(Screenshots::palette(dark));
            std::unique_ptr<QWidget> widget(make());
            if (ready)
                ready(widget.get());
            QCoreApplication::processEvents();
            const QString file =
                m_directory + QStringLiteral("/app-") + name + (dark ? "-dark.png" : "-light.png");
            m_ok &= widget->grab().save(file);
        }
        Appearance::setOverride(Appearance::Override::None);
    }

private:
    QString m_directory;
    bool m_ok = true;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    TestEnvironment environment;
    environment.installResources();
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
    ScriptedEngine stopped;
    shots.take(QStringLiteral("legacy-stopped"), sheetOf(stopped.service()));
    ScriptedEngine failed;
    failed.ensure(0);
    shots.take(QStringLiteral("legacy-failed"), sheetOf(failed.service()));
    ScriptedEngine starting(ScriptedEngine::silentScript());
    starting.service().setLaunchWaitSeconds(300);
    starting.service().ensureEngineRunning(300);
    shots.take(QStringLiteral("legacy-starting"), sheetOf(starting.service()));

    // The engine stand-in's own page in the web view.
    PythonService engine(environment.resourcesDir(), ScriptedEngine().port());
    QCoro::waitFor([](PythonService* service) -> QCoro::Task<> {
        try {
            co_await service->ensureEngineRunning(20);
        } catch (const PythonService::StartupError&) {
        }
    }(&engine));
    shots.take(QStringLiteral("legacy-running"), sheetOf(engine), [](QWidget* sheet) {
        sheet->show();
        QWidget* web = sheet->findChild<ReloadableMainWebView*>()->webView();
        QTRY_VERIFY_WITH_TIMEOUT(!web->property("title").toString().isEmpty(), 30000);
        QTest::qWait(1500);
    });

    // The whole window on each branch, over the real screens and this engine; the dashboard
    // lists three libraries.
    {
        QJsonArray libraries;
        for (const QString& name : {QStringLiteral("Feature_Film_2026"), QStringLiteral("Commercial_Spots"),
                                    QStringLiteral("Archive_2025")})
            libraries.append(QJsonObject{{"dbname", name},
                                         {"backup_dir", environment.backupDir() + "/" + name},
                                         {"interval_seconds", 86400},
                                         {"backup_time", "02:00"},
                                         {"enabled", true}});
        QJsonObject config{{"config_version", 1}, {"libraries", libraries}};
        QFile file(environment.sharedDir() + "/kolvane_backup_gui_config.json");
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(config).toJson());
    }
    bool windowsWritten = true;
    for (const QString& branch :
         {QStringLiteral("wizard"), QStringLiteral("transition"), QStringLiteral("dashboard")}) {
        UserDefaults::standard().setValue(DefaultsKey::setupComplete, branch == QLatin1String("dashboard"));
        RootView window(engine, std::make_unique<ApplicationScreens>(engine));
        window.resize(1100, 760);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("screenshots: the window was not exposed in time");
        QTest::qWait(300);
        if (branch == QLatin1String("transition")) {
            window.model().brandTransition().setMinimumDurationMilliseconds(600000);
            window.model().openDashboardFromFirstRun();
        }
        // The dashboard's first load and the screens' own start-up work.
        QTest::qWait(2000);
        windowsWritten &= Screenshots::render(&window, out, QStringLiteral("app-window-") + branch);
    }
    engine.stop();
    return shots.ok() && windowsWritten ? 0 : 1;
}
