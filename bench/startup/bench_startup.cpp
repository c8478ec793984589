// Cold start to the first shown frame: the application (its root view on the dashboard branch,
// ten project libraries) against the emptiest Qt Widgets program showing a window of the same
// size, each a separate executable started in a fresh process, in alternated rounds until the
// median of the per-round ratios is resolved to 2% (or the round cap). Goals: at most 2x the
// empty window's time, at most 40 MB more resident memory.
//   bench_startup [maximum rounds, default 200] [resolution in %, default 2]
// Both children lie beside this program: bench_startup_empty_window links Qt Widgets only;
// bench_startup_application is the application's own start with a first-frame report.
// Where the time goes, in instructions that load on the machine does not blur (run from a
// folder prepared like prepare() below, under an X server):
//   valgrind --tool=callgrind --callgrind-out-file=cg.%p bench/bench_startup_application
//   callgrind_annotate --inclusive=yes cg.<pid>
#include "BenchApp.h"
#include "BenchRounds.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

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
    double ms = -1;
    qint64 rssKb = 0;
    double cpuMs = 0;
    bool webEngine = false;
};

// Starts `program` and times it until it reports its first frame; ms stays negative when it
// reported none.
Sample runChild(const QString& program, const QString& root) {
    QProcess child;
    child.setProcessEnvironment(BenchApp::environment(root));
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    child.start(program, {});
    Sample sample;
    while (child.waitForReadyRead(30000)) {
        if (!child.canReadLine())
            continue;
        const QByteArray line = child.readLine();
        if (!line.startsWith("frame"))
            continue;
        sample.ms = double(clock.nsecsElapsed()) / 1e6;
        for (const QByteArray& part : line.trimmed().split(' ')) {
            if (part.startsWith("rss="))
                sample.rssKb = part.mid(4).toLongLong();
            if (part.startsWith("cpu="))
                sample.cpuMs = part.mid(4).toDouble();
            if (part == "webengine=yes")
                sample.webEngine = true;
        }
        break;
    }
    if (!child.waitForFinished(15000))
        child.kill();
    return sample;
}

double megabytes(qint64 kilobytes) {
    return double(kilobytes) / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int maximumRounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 200;
    const double resolution = argc > 2 ? QByteArray(argv[2]).toDouble() / 100 : 0.02;
    const QString folder = QCoreApplication::applicationDirPath();
    const QString application = folder + QStringLiteral("/bench_startup_application");
    const QString empty = folder + QStringLiteral("/bench_startup_empty_window");
    QTemporaryDir root;
    if (!prepare(root.path())) {
        std::fprintf(stderr, "could not prepare the shared tools folder\n");
        return 1;
    }
    // Warm the file cache for both alike.
    runChild(empty, root.path());
    runChild(application, root.path());

    std::vector<qint64> emptyRss, applicationRss;
    std::vector<double> emptyCpu, applicationCpu;
    bool webEngine = false;
    bool failed = false;
    const auto measured = [&] {
        const Sample sample = runChild(application, root.path());
        applicationRss.push_back(sample.rssKb);
        applicationCpu.push_back(sample.cpuMs);
        webEngine = webEngine || sample.webEngine;
        failed = failed || sample.ms < 0;
        return sample.ms;
    };
    const auto baseline = [&] {
        const Sample sample = runChild(empty, root.path());
        emptyRss.push_back(sample.rssKb);
        emptyCpu.push_back(sample.cpuMs);
        failed = failed || sample.ms < 0;
        return sample.ms;
    };
    const BenchRounds::Comparison result =
        BenchRounds::compareTimed(measured, baseline, 15, maximumRounds, resolution);
    if (failed || result.ratios.empty()) {
        std::fprintf(stderr, "a child showed no frame\n");
        return 1;
    }
    const bool timeMet = BenchRounds::printComparison(
        "Cold start to the first frame", "application (dashboard, 10 libraries)", "empty Qt Widgets window", result,
        2.0, resolution);

    // Processor time to the frame: less swayed by other load than the wall clock, so a
    // guide on a busy machine; the goal is judged on the wall clock above.
    std::printf("  processor time to the first frame (medians): empty %.1f ms, application %.1f ms, ratio %.2f\n",
                BenchRounds::median(emptyCpu), BenchRounds::median(applicationCpu),
                BenchRounds::median(applicationCpu) / std::max(0.001, BenchRounds::median(emptyCpu)));

    std::vector<double> emptyMb, applicationMb;
    for (qint64 kb : emptyRss)
        emptyMb.push_back(megabytes(kb));
    for (qint64 kb : applicationRss)
        applicationMb.push_back(megabytes(kb));
    const double extra = BenchRounds::median(applicationMb) - BenchRounds::median(emptyMb);
    std::printf("  resident memory at the first frame (medians): empty %.1f MB, application %.1f MB (largest "
                "%.1f MB), +%.1f MB: goal <= +40 MB %s\n",
                BenchRounds::median(emptyMb), BenchRounds::median(applicationMb),
                BenchRounds::quantile(applicationMb, 1), extra, extra <= 40 ? "met" : "MISSED");
    std::printf("  executables: empty %.1f MB, application %.1f MB on disk\n",
                megabytes(QFileInfo(empty).size() / 1024), megabytes(QFileInfo(application).size() / 1024));
    std::printf("  web engine loaded at start: %s\n", webEngine ? "yes" : "no");
    return timeMet ? 0 : 2;
}
