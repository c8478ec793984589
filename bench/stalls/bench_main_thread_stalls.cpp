// The longest main-thread stall of each slow-looking action, measured in the running
// application by a 1 ms timer whose lateness is recorded (a timer-lag watchdog): opening the
// legacy page (first time in the process), the diagnostics run, the add sheet with its scan,
// the edit sheet, and a dashboard refresh while another process holds the configuration lock.
// Each round is a fresh application process against a throwaway PostgreSQL cluster. An action
// is judged by its longest stall over all rounds, since that is the one a user feels.
//   bench_main_thread_stalls [rounds, default 10]
// Goal: every longest stall under 100 ms, except the first legacy open, whose stall is the web
// engine's own start on the GUI thread (its profile and first GL frame); that one is printed as
// such, with whether the busy indicator was on screen before it.
#include "ApplicationMain.h"
#include "NativeAddProjectLibrarySheet.h"
#include "NativeAddProjectLibrarySheetModel.h"
#include "NativeDashboardStore.h"
#include "NativeDashboardView.h"
#include "NotificationCenter.h"
#include "PgCluster.h"
#include "SharedNames.h"
#include "SharedPaths.h"
#include "SystemDiagnosticsSheet.h"
#include "DiagnosticsStore.h"

#include "BenchApp.h"
#include "BenchRounds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroTimer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr const char* legacyOpenStep = "legacy_page_first_open";
const QString busyIndicatorName = QStringLiteral("mainWebViewLoading");

// How late a 1 ms timer fires at worst: the longest time the main thread did not get back to
// its event loop. Also notes when the legacy page's busy indicator was first painted, to tell
// whether it was on screen before the longest stall began.
class StallWatch : public QObject {
public:
    StallWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (now - m_last > m_worst) {
                m_worst = now - m_last;
                m_worstStart = m_last;
            }
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
        qApp->installEventFilter(this);
    }
    void reset() {
        m_last = m_clock.nsecsElapsed();
        m_worst = 0;
        m_worstStart = 0;
        m_indicatorPainted = -1;
    }
    double worstMilliseconds() const { return double(m_worst) / 1e6; }
    bool indicatorPaintedBeforeWorst() const { return m_indicatorPainted >= 0 && m_indicatorPainted <= m_worstStart; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_indicatorPainted < 0 && watched->objectName() == busyIndicatorName)
            m_indicatorPainted = m_clock.nsecsElapsed();
        return false;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
    qint64 m_worstStart = 0;
    qint64 m_indicatorPainted = -1;
};

QWidget* findWidget(const QString& objectName) {
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == objectName && widget->isVisible())
            return widget;
    return nullptr;
}

template <typename T> T* findVisible() {
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* found = qobject_cast<T*>(widget); found && found->isVisible())
            return found;
    return nullptr;
}

// Callers pass named functions: GCC 12 destroys temporaries of a co_await expression twice.
QCoro::Task<bool> waitUntil(const std::function<bool()>& done, int limitMilliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMilliseconds)
            co_return false;
        co_await QCoro::sleepFor(20ms);
    }
    co_return true;
}

void closeSheet() {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        dialog->reject();
}

// Starts an action, waits until it is done (looked at from `settle` on) and prints the longest
// stall meanwhile; then closes its sheet and lets the application come to rest.
QCoro::Task<> measure(StallWatch& watch, const char* step, const std::function<void()>& start,
                      const std::function<bool()>& done, std::chrono::milliseconds settle = 300ms) {
    watch.reset();
    start();
    co_await QCoro::sleepFor(settle);
    const bool completed = co_await waitUntil(done, 90000);
    std::printf("stall %s=%.1f%s%s\n", step, watch.worstMilliseconds(),
                watch.indicatorPaintedBeforeWorst() ? " (busy indicator shown before it)" : "",
                completed ? "" : " (did not complete)");
    std::fflush(stdout);
    closeSheet();
    co_await QCoro::sleepFor(1000ms);
}

void post(const QString& name) {
    NotificationCenter::defaultCenter().post(name);
}

void click(const QString& objectName) {
    if (auto* button = qobject_cast<QAbstractButton*>(findWidget(objectName)))
        button->click();
}

QCoro::Task<> script() {
    StallWatch watch;
    const std::function<bool()> dashboardShown = [] {
        auto* view = findVisible<NativeDashboardView>();
        return view && !view->cards().isEmpty();
    };
    co_await waitUntil(dashboardShown, 60000);
    co_await QCoro::sleepFor(1500ms);

    const std::function<void()> openLegacy = [] { post(NotificationName::openLegacyDashboard); };
    const std::function<bool()> pageLoaded = [] {
        QWidget* page = findWidget(QStringLiteral("mainWebView"));
        return page && !page->property("title").toString().isEmpty();
    };
    co_await measure(watch, legacyOpenStep, openLegacy, pageLoaded, 0ms);

    const std::function<void()> runDiagnostics = [] { post(NotificationName::runSystemDiagnostics); };
    const std::function<bool()> diagnosticsDone = [] {
        auto* sheet = findVisible<SystemDiagnosticsSheet>();
        return sheet && !sheet->store()->isRunning();
    };
    co_await measure(watch, "diagnostics_run", runDiagnostics, diagnosticsDone);

    const std::function<void()> addAndScan = [] { post(NotificationName::openNativeAddProjectLibraryAndScan); };
    const std::function<bool()> scanDone = [] {
        auto* sheet = findVisible<NativeAddProjectLibrarySheet>();
        return sheet && sheet->model()->hasRunDiscovery() && !sheet->model()->isDiscoveryRunning();
    };
    co_await measure(watch, "add_sheet_with_scan", addAndScan, scanDone);

    const std::function<bool()> atOnce = [] { return true; };
    const std::function<void()> edit = [] { click(QStringLiteral("editButton")); };
    co_await measure(watch, "edit_sheet", edit, atOnce, 1000ms);

    // The reload itself runs on the main thread by design; this is what it costs without a wait.
    const QString logPath = NativeDashboardStore::nativeDashboardLogURL();
    qint64 logStart = QFileInfo(logPath).size();
    const auto logSince = [logPath, &logStart] {
        QFile log(logPath);
        if (!log.open(QIODevice::ReadOnly) || !log.seek(logStart))
            return QByteArray();
        return log.readAll();
    };
    const std::function<void()> refresh = [] { click(QStringLiteral("refreshButton")); };
    // Done once the dashboard's own reload has been logged, whatever the engine check before it took.
    const std::function<bool()> reloaded = [logSince] {
        return logSince().contains("Dashboard reload result: context=dashboard");
    };
    co_await measure(watch, "refresh", refresh, reloaded);

    QProcess holder;
    holder.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import fcntl, sys, time\n"
                                 "f = open(sys.argv[1], 'a')\n"
                                 "fcntl.flock(f, fcntl.LOCK_EX)\n"
                                 "print('held', flush=True)\n"
                                 "time.sleep(60)\n"),
                  SharedPaths::configLockFilePath()});
    const std::function<bool()> held = [&holder] { return holder.canReadLine(); };
    co_await waitUntil(held, 10000);
    logStart = QFileInfo(logPath).size();
    co_await measure(watch, "refresh_with_lock_held", refresh, reloaded);
    // Shows that the refresh met the held lock (and read without repairing).
    std::printf("refresh met the held lock: %s\n",
                logSince().contains("the configuration lock was not had") ? "yes" : "no");
    holder.kill();
    holder.waitForFinished(5000);
    QCoreApplication::exit(0);
}

int runProbedApplication(int argc, char** argv) {
    return runApplication(argc, argv, [](QMainWindow*) { script(); });
}

// Settings, a shared configuration with ten libraries against the cluster, and their folders.
bool prepare(const QString& root, const PgCluster& cluster) {
    QDir().mkpath(root + "/shared");
    QJsonArray libraries;
    for (int i = 1; i <= 10; ++i) {
        const QString folder = root + QStringLiteral("/backups/%1").arg(i);
        QDir().mkpath(folder);
        for (int file = 0; file < 20; ++file)
            QFile(folder + QStringLiteral("/stall_%1_%2.backup").arg(i).arg(file)).open(QIODevice::WriteOnly);
        libraries.append(QJsonObject{{"dbname", QStringLiteral("stall_%1").arg(i)},
                                     {"backup_dir", folder},
                                     {"interval_seconds", 86400},
                                     {"backup_time", "02:00"},
                                     {"enabled", false}});
    }
    QJsonObject config = cluster.connectionSettings();
    config.insert("config_version", 1);
    config.insert("default_backup_dir", root + "/backups");
    config.insert("libraries", libraries);
    return BenchApp::writeConfiguration(root, config);
}

struct RoundResult {
    std::map<std::string, double> stalls;
    std::vector<std::string> incomplete;
    bool indicatorFirst = false;
};

RoundResult runRound(const QString& root) {
    QProcess child;
    QProcessEnvironment environment = BenchApp::environment(root);
    environment.insert("XDG_DATA_HOME", root + "/data");
    environment.insert("XDG_CACHE_HOME", root + "/cache");
    environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--app")});
    RoundResult result;
    while (child.state() != QProcess::NotRunning && child.waitForReadyRead(180000)) {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (line.startsWith("refresh met"))
                std::printf("  %s\n", line.constData());
            if (!line.startsWith("stall "))
                continue;
            std::printf("  %s\n", line.constData());
            const QList<QByteArray> parts = line.mid(6).split('=');
            const std::string step = parts.value(0).toStdString();
            result.stalls[step] = parts.value(1).split(' ').first().toDouble();
            if (line.contains("(did not complete)"))
                result.incomplete.push_back(step);
            if (step == legacyOpenStep && line.contains("busy indicator shown before it"))
                result.indicatorFirst = true;
        }
    }
    std::fflush(stdout);
    if (!child.waitForFinished(30000))
        child.kill();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--app")
        return runProbedApplication(argc, argv);

    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10;
    QTemporaryDir root;
    PgCluster cluster({QStringLiteral("stall_1"), QStringLiteral("stall_2")});
    if (!root.isValid() || !cluster.isRunning() || !prepare(root.path(), cluster)) {
        std::fprintf(stderr, "Could not prepare the cluster and the shared tools folder: %s\n",
                     qPrintable(cluster.errorText()));
        return 1;
    }
    std::printf("Main-thread stalls (load average %s at start)\n", BenchRounds::loadAverage().c_str());
    std::map<std::string, std::vector<double>> stalls;
    std::map<std::string, int> incomplete;
    int indicatorFirst = 0;
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d:\n", round);
        const RoundResult result = runRound(root.path());
        for (const auto& [step, milliseconds] : result.stalls)
            stalls[step].push_back(milliseconds);
        for (const std::string& step : result.incomplete)
            ++incomplete[step];
        indicatorFirst += result.indicatorFirst ? 1 : 0;
    }
    std::printf("longest stall per action over %d rounds (goal: the longest under 100 ms), load average %s at "
                "the end:\n",
                rounds, BenchRounds::loadAverage().c_str());
    bool met = true;
    for (const auto& [step, values] : stalls) {
        const double longest = BenchRounds::quantile(values, 1);
        const bool webEngineStart = step == legacyOpenStep;
        std::printf("  %-26s median %7.1f ms (quartiles %.1f-%.1f), longest %7.1f ms over %zu rounds", step.c_str(),
                    BenchRounds::median(values), BenchRounds::quantile(values, 0.25),
                    BenchRounds::quantile(values, 0.75), longest, values.size());
        if (incomplete.count(step))
            std::printf(", %d did not complete", incomplete[step]);
        if (webEngineStart) {
            std::printf(": the web engine's own start on the GUI thread (profile and first GL frame), not "
                        "judged; busy indicator on screen before it in %d of %d rounds\n",
                        indicatorFirst, rounds);
            continue;
        }
        const bool stepMet = longest < 100 && values.size() == size_t(rounds) && !incomplete.count(step);
        met = met && stepMet;
        std::printf(" %s\n", stepMet ? "met" : "MISSED");
    }
    if (stalls.size() < 6)
        met = false;
    std::printf("%s\n", met ? "every action met the goal" : "the goal was MISSED");
    return met ? 0 : 2;
}
