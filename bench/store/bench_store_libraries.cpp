// Building the dashboard's libraries (folder scan, name matching, sorting, display rules) against
// a bare listing of the same folders. Prints the ratio of the two, which should stay under 1.5.

#include "NativeDashboardConfiguration.h"
#include "NativeProjectLibrary.h"

#include "BenchFiles.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

namespace {

constexpr int libraryCount = 200;
constexpr int filesPerLibrary = 1000;

QJsonObject configuration;
QStringList folders;

QString libraryName(int library) {
    return QStringLiteral("Library %1").arg(library, 3, 10, QLatin1Char('0'));
}

// Each folder holds its library's backups under the engine's safe name, with spread-out dates.
bool makeFixture(const QString& root) {
    QJsonArray libraries;
    QRandomGenerator random(42);
    const qint64 start = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    for (int library = 0; library < libraryCount; ++library) {
        const QString folder = root + QStringLiteral("/lib_%1").arg(library);
        if (::mkdir(QFile::encodeName(folder).constData(), 0755) != 0)
            return false;
        folders.append(folder);
        const QString prefix =
            folder + QLatin1Char('/') + libraryName(library).replace(' ', '_') + QLatin1Char('_');
        for (int file = 0; file < filesPerLibrary; ++file) {
            if (!BenchFiles::makeBackupFile(prefix + QString::number(file) + QStringLiteral(".backup"),
                                            1000 + file, start + random.bounded(30 * 86400)))
                return false;
        }
        libraries.append(BenchFiles::libraryEntry(libraryName(library), folder, true));
    }
    configuration.insert(QStringLiteral("libraries"), libraries);
    return true;
}

void buildLibraries(benchmark::State& state) {
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        const NativeDashboardConfiguration parsed(configuration);
        QList<NativeProjectLibrary> libraries;
        for (qsizetype index = 0; index < parsed.libraries.size(); ++index)
            libraries.append(NativeProjectLibrary(index, parsed.libraries.at(index)));
        for (const NativeProjectLibrary& library : libraries) {
            benchmark::DoNotOptimize(library.statusLabel());
            benchmark::DoNotOptimize(library.statusTone());
            benchmark::DoNotOptimize(library.scheduleLabel());
            benchmark::DoNotOptimize(library.lastBackupDisplay());
            benchmark::DoNotOptimize(library.sizeDisplay());
            benchmark::DoNotOptimize(library.backupCountLabel());
            benchmark::DoNotOptimize(library.nextBackupDisplay(now));
            benchmark::DoNotOptimize(library.backupEventSignature());
        }
        benchmark::DoNotOptimize(libraries);
    }
}

struct ListedFile {
    QString name;
    QDateTime modified;
    qint64 size;
};

void bareListing(benchmark::State& state) {
    for (auto _ : state) {
        QList<QList<ListedFile>> listings;
        for (const QString& folder : folders) {
            QList<ListedFile> files;
            QDirIterator entries(folder, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
            while (entries.hasNext()) {
                entries.next();
                const QFileInfo info = entries.fileInfo();
                files.append({entries.fileName(), info.lastModified(), info.size()});
            }
            listings.append(files);
        }
        benchmark::DoNotOptimize(listings);
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> realTimes;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration)
                realTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

BENCHMARK(buildLibraries)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(bareListing)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    QTemporaryDir root;
    if (!root.isValid() || !makeFixture(root.path())) {
        std::fprintf(stderr, "Could not create the backup folders.\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double built = reporter.realTimes["buildLibraries"];
    const double listed = reporter.realTimes["bareListing"];
    if (built > 0 && listed > 0)
        std::printf("Library build / bare listing: %.2f (should stay under 1.5)\n", built / listed);
    benchmark::Shutdown();
    return 0;
}
