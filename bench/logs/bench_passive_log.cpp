// How much the passive refresh writes to the native dashboard log: bytes per hour (120 refreshes
// of the 30-second timer) with 2 and with 30 libraries against the real engine, in alternated
// rounds, median and spread; and what the log and its rotated copy hold on disk afterwards,
// which the rotation keeps under twice the size limit. A figure to watch, not a pass mark.

#include "NativeDashboardController.h"
#include "NativeDashboardStore.h"

#include "BenchEngine.h"
#include "BenchFiles.h"

#include "LogFile.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr int refreshesPerHour = 3600 / 30;
constexpr int rounds = 3;
const std::vector<int> libraryCounts{2, 30};

// The shared configuration with `count` libraries of three backup files each.
bool writeConfiguration(const QString& root, int count) {
    QJsonArray libraries;
    const std::time_t start = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    for (int library = 0; library < count; ++library) {
        const QString name = QStringLiteral("Library_%1").arg(library, 2, 10, QLatin1Char('0'));
        const QString folder = root + QStringLiteral("/backups/") + name;
        QDir().mkpath(folder);
        for (int file = 0; file < 3; ++file) {
            const QString path = folder + QLatin1Char('/') + name + QStringLiteral("_%1.backup").arg(file);
            if (!BenchFiles::makeBackupFile(path, 4096, start + file * 86400))
                return false;
        }
        libraries.append(BenchFiles::libraryEntry(name, folder, true));
    }
    QJsonObject configuration = NativeDashboardStore::defaultConfiguration();
    configuration.insert(QStringLiteral("libraries"), libraries);
    QFile file(NativeDashboardStore::configurationURL());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QJsonDocument(configuration).toJson()) > 0;
}

qint64 sizeOf(const QString& path) {
    return QFileInfo::exists(path) ? QFileInfo(path).size() : 0;
}

// Bytes one refresh appended, across a rotation that it may have caused.
qint64 grownBy(const QString& log, qint64 before) {
    const qint64 after = sizeOf(log);
    return after >= before ? after - before : sizeOf(LogFile::rotatedPath(log)) - before + after;
}

// One hour of passive refreshes; returns the bytes written to the native dashboard log.
qint64 oneHour(PythonService* engine) {
    NativeDashboardStore store;
    NativeDashboardController controller(engine, &store);
    store.load(NativeDashboardController::dashboardContext);
    controller.recordCurrentBackupEventSignature();
    const QString log = NativeDashboardStore::nativeDashboardLogURL();
    qint64 written = 0;
    for (int refresh = 0; refresh < refreshesPerHour; ++refresh) {
        const qint64 before = sizeOf(log);
        controller.refreshDashboardForBackupEvents(NativeDashboardController::scheduledRefreshSource);
        written += grownBy(log, before);
    }
    return written;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    const QString shared = root.path() + QStringLiteral("/shared");
    qputenv("KOLVANE_BACKUP_SHARED_DIR", QFile::encodeName(shared));
    QApplication application(argc, argv);
    QDir().mkpath(shared);

    const BenchFiles::BenchEngine engine(QStringLiteral(KVB_BUILD_RESOURCES_DIR));
    if (!root.isValid() || !engine.running()) {
        std::fprintf(stderr, "The engine did not start.\n");
        return 1;
    }
    std::map<int, std::vector<double>> perHour;
    for (int round = 0; round < rounds; ++round) {
        for (const int count : libraryCounts) {
            if (!writeConfiguration(root.path() + QStringLiteral("/round%1").arg(round), count)) {
                std::fprintf(stderr, "Could not write the configuration.\n");
                return 1;
            }
            perHour[count].push_back(double(oneHour(engine.service())));
        }
    }
    for (const int count : libraryCounts) {
        std::vector<double>& values = perHour[count];
        std::sort(values.begin(), values.end());
        std::printf("native-dashboard.log written per hour of passive refresh, %2d libraries: "
                    "%.0f bytes (median of %d, spread %.0f)\n",
                    count, values[values.size() / 2], rounds, values.back() - values.front());
    }
    const QString log = NativeDashboardStore::nativeDashboardLogURL();
    std::printf("On disk afterwards: %lld bytes in native-dashboard.log and its .1 (limit %lld per file)\n",
                static_cast<long long>(sizeOf(log) + sizeOf(LogFile::rotatedPath(log))),
                static_cast<long long>(LogFile::sizeLimit()));
    return 0;
}
