// Start-up of the application to the first shown frame of its root view (dashboard branch, ten
// project libraries) against an empty Qt Widgets window, each in a fresh process.
//   bench_startup [rounds]   prints the medians, their ratio and the resident memory of each
#include "ApplicationMain.h"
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
    QFile file(root + "/shared/kolvane_backup_gui_config.json");
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(config).toJson());
    file.close();
    QFile::setPermissions(file.fileName(), QFile::ReadOwner | QFile::WriteOwner);
    QFile settings(root + "/settings.ini");
    if (!settings.open(QIODevice::WriteOnly))
        return false;
    settings.write("[General]\nsetupComplete=true\n");
    return true;
}

struct Sample {
    double ms = 0;
    qint64 rssKb = 0;
    bool webEngine = false;
};

Sample runChild(const QString& mode, const QString& root) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KOLVANE_BACKUP_SHARED_DIR", root + "/shared");
    environment.insert("KOLVANE_BACKUP_DEFAULT_BACKUP_DIR", root + "/backups");
    environment.insert("KOLVANE_BACKUP_SETTINGS_FILE", root + "/settings.ini");
    child.setProcessEnvironment(environment);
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

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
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
    QList<double> emptyMs, sharedMs, appMs;
    qint64 emptyRss = 0, sharedRss = 0, appRss = 0;
    bool webEngine = false;
    runChild("--empty", root.path()); // warm the file cache for both
    runChild("--app", root.path());
    for (int round = 0; round < rounds; ++round) {
        const Sample empty = runChild("--empty", root.path());
        const Sample shared = runChild("--empty-shared-gl", root.path());
        const Sample application = runChild("--app", root.path());
        if (empty.ms <= 0 || shared.ms <= 0 || application.ms <= 0) {
            std::fprintf(stderr, "a child showed no frame\n");
            return 1;
        }
        emptyMs << empty.ms;
        sharedMs << shared.ms;
        appMs << application.ms;
        sharedRss = std::max(sharedRss, shared.rssKb);
        emptyRss = std::max(emptyRss, empty.rssKb);
        appRss = std::max(appRss, application.rssKb);
        webEngine = webEngine || application.webEngine;
    }
    const double emptyMedian = median(emptyMs), sharedMedian = median(sharedMs), appMedian = median(appMs);
    std::printf("empty Qt Widgets window: %.1f ms to first frame, %.1f MB resident\n", emptyMedian,
                emptyRss / 1024.0);
    std::printf("application (dashboard, 10 libraries): %.1f ms to first frame, %.1f MB resident\n",
                appMedian, appRss / 1024.0);
    std::printf("ratio: %.2fx (target at most 2x); memory: +%.1f MB (target at most +40 MB)\n",
                appMedian / emptyMedian, (appRss - emptyRss) / 1024.0);
    // The web engine needs shared GL contexts asked for before the application starts; that
    // alone brings up the GL driver (llvmpipe under Xvfb). This row tells that cost apart.
    std::printf(
        "empty window with shared GL contexts: %.1f ms, %.1f MB resident; application against it: %.2fx, "
        "+%.1f MB\n",
        sharedMedian, sharedRss / 1024.0, appMedian / sharedMedian, (appRss - sharedRss) / 1024.0);
    std::printf("web engine loaded at start: %s\n", webEngine ? "yes" : "no");
    return 0;
}
