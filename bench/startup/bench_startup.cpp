// Start-up of the application to the first shown frame of its root view (dashboard branch, ten
// project libraries) against an empty Qt Widgets window, each in a fresh process, in rounds whose
// order rotates. Goals: at most 2x the empty window's time, at most 40 MB more resident memory.
//   bench_startup [rounds]   prints the medians, the spread of the per-round ratios and the
//                            resident memory of each
#include "ApplicationMain.h"
#include "BenchApp.h"
#include "BenchRounds.h"
#include "RootView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

qint64 residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

bool webEngineMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// Reports once the watched widget has been painted, then ends the process's event loop.
class FirstFrame : public QObject {
public:
    explicit FirstFrame(QWidget* watched) { watched->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // After this paint has reached the window.
            QTimer::singleShot(0, qApp, [] {
                std::printf("frame rss=%lld webengine=%s\n", residentKilobytes(),
                            webEngineMapped() ? "yes" : "no");
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

int runEmpty(int argc, char** argv, bool sharedContexts) {
    if (sharedContexts)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1100, 760);
    FirstFrame frame(&window);
    window.show();
    return QApplication::exec();
}

int runApplicationOnce(int argc, char** argv) {
    std::unique_ptr<FirstFrame> frame;
    return runApplication(argc, argv, [&frame](QMainWindow* window) {
        frame = std::make_unique<FirstFrame>(window->findChild<RootView*>());
    });
}

// A shared tools folder with ten libraries and setup complete, so the dashboard shows.
bool prepare(const QString& root) {
    QDir().mkpath(root + "/shared");
    QJsonArray libraries;
    for (int i = 1; i <= 10; ++i)
        libraries.append(QJsonObject{{"dbname", QStringLiteral("Project_Library_%1").arg(i)},
                                     {"backup_dir", root + QStringLiteral("/backups/%1").arg(i)},
                                     {"interval_seconds", 86400},
                                     {"backup_time", "02:00"},
                                     {"enabled", false}});
    const QJsonObject config{{"config_version", 1},     {"postgres_host", "127.0.0.1"},
                             {"postgres_port", 1},      {"postgres_user", "postgres"},
                             {"postgres_password", ""}, {"libraries", libraries}};
    return BenchApp::writeConfiguration(root, config);
}

struct Sample {
    double ms = 0;
    qint64 rssKb = 0;
    bool webEngine = false;
};

Sample runChild(const QString& mode, const QString& root) {
    QProcess child;
    child.setProcessEnvironment(BenchApp::environment(root));
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {mode});
    Sample sample;
    while (child.waitForReadyRead(30000)) {
        const QByteArray line = child.readLine();
        if (!line.startsWith("frame"))
            continue;
        sample.ms = double(clock.nsecsElapsed()) / 1e6;
        for (const QByteArray& part : line.trimmed().split(' ')) {
            if (part.startsWith("rss="))
                sample.rssKb = part.mid(4).toLongLong();
            if (part == "webengine=yes")
                sample.webEngine = true;
        }
        break;
    }
    if (!child.waitForFinished(15000))
        child.kill();
    return sample;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--empty")
        return runEmpty(argc, argv, false);
    if (argc > 1 && QByteArray(argv[1]) == "--empty-shared-gl")
        return runEmpty(argc, argv, true);
    if (argc > 1 && QByteArray(argv[1]) == "--app")
        return runApplicationOnce(argc, argv);

    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
    QTemporaryDir root;
    if (!prepare(root.path())) {
        std::fprintf(stderr, "could not prepare the shared tools folder\n");
        return 1;
    }
    std::vector<double> emptyMs, sharedMs, appMs, ratios, sharedRatios;
    qint64 emptyRss = 0, sharedRss = 0, appRss = 0;
    bool webEngine = false;
    runChild("--empty", root.path()); // warm the file cache for all
    runChild("--empty-shared-gl", root.path());
    runChild("--app", root.path());
    const QStringList modes{"--empty", "--empty-shared-gl", "--app"};
    for (int round = 0; round < rounds; ++round) {
        // Each mode takes each place in the order in turn.
        std::map<QString, Sample> samples;
        for (int place = 0; place < modes.size(); ++place) {
            const QString& mode = modes.at((place + round) % modes.size());
            samples[mode] = runChild(mode, root.path());
        }
        const Sample& empty = samples["--empty"];
        const Sample& shared = samples["--empty-shared-gl"];
        const Sample& application = samples["--app"];
        if (empty.ms <= 0 || shared.ms <= 0 || application.ms <= 0) {
            std::fprintf(stderr, "a child showed no frame\n");
            return 1;
        }
        emptyMs.push_back(empty.ms);
        sharedMs.push_back(shared.ms);
        appMs.push_back(application.ms);
        ratios.push_back(application.ms / empty.ms);
        sharedRatios.push_back(application.ms / shared.ms);
        sharedRss = std::max(sharedRss, shared.rssKb);
        emptyRss = std::max(emptyRss, empty.rssKb);
        appRss = std::max(appRss, application.rssKb);
        webEngine = webEngine || application.webEngine;
    }
    using BenchRounds::median;
    using BenchRounds::quantile;
    std::printf("Cold start to the first frame (%d rotated rounds, load average %s)\n", rounds,
                BenchRounds::loadAverage().c_str());
    BenchRounds::printTimes("empty Qt Widgets window", emptyMs);
    BenchRounds::printTimes("application (dashboard, 10 libraries)", appMs);
    const double ratio = median(ratios);
    std::printf("  ratio median %.2fx (quartiles %.2f-%.2f, range %.2f-%.2f): goal <= 2x %s\n", ratio,
                quantile(ratios, 0.25), quantile(ratios, 0.75), quantile(ratios, 0), quantile(ratios, 1),
                ratio <= 2 ? "met" : "MISSED");
    const double extraMegabytes = (appRss - emptyRss) / 1024.0;
    std::printf("  resident memory: empty %.1f MB, application %.1f MB, +%.1f MB: goal <= +40 MB %s\n",
                emptyRss / 1024.0, appRss / 1024.0, extraMegabytes, extraMegabytes <= 40 ? "met" : "MISSED");
    // What asking for shared GL contexts at start alone costs (it brings up the GL driver,
    // llvmpipe under Xvfb); the application no longer does so.
    std::printf("  empty window with shared GL contexts: median %.1f ms, %.1f MB resident; application against "
                "it: %.2fx, %+.1f MB\n",
                median(sharedMs), sharedRss / 1024.0, median(sharedRatios), (appRss - sharedRss) / 1024.0);
    std::printf("  web engine loaded at start: %s\n", webEngine ? "yes" : "no");
    return 0;
}
