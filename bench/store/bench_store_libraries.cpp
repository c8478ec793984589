// Building the dashboard's libraries (folder scan, name matching, sorting, display rules) of a
// 200-library configuration with 1,000 backup files each, against a bare readdir + fstatat
// listing of the same folders, in alternated rounds. Goal: at most 1.15 times the listing.

#include "NativeDashboardConfiguration.h"
#include "NativeProjectLibrary.h"

#include "BenchFiles.h"
#include "BenchRounds.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

// The fixture holds 200 × 1,000 = 200,000 sparse backup files, each 1000 to 1999 bytes long.
constexpr int libraryCount = 200;
constexpr int filesPerLibrary = 1000;

// makeFixture fills both; buildLibraries reads only the configuration and bareListing only the
// folders, so makeFixture must run first.
QJsonObject configuration;
QStringList folders;

// Zero-padded to three digits, so 7 gives "Library 007" and lexical order matches numeric order.
QString libraryName(int library) {
    return QStringLiteral("Library %1").arg(library, 3, 10, QLatin1Char('0'));
}

// Each folder holds its library's backups under the engine's safe name, with spread-out dates.
bool makeFixture(const QString& root) {
    QJsonArray libraries;
    // The fixed seed gives the same modification times on every run.
    QRandomGenerator random(42);
    const qint64 start = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).toSecsSinceEpoch();
    for (int library = 0; library < libraryCount; ++library) {
        const QString folder = root + QStringLiteral("/lib_%1").arg(library);
        // mkdir fails on an existing folder, so the fixture can be made only once per root.
        if (::mkdir(QFile::encodeName(folder).constData(), 0755) != 0)
            return false;
        folders.append(folder);
        // For library 7 this gives "<root>/lib_7/Library_007_", and its files are named
        // "Library_007_0.backup" through "Library_007_999.backup".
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

void buildLibraries() {
    const QDateTime now = QDateTime::currentDateTime();
    // The configuration is parsed again on every call, so parsing counts in the measured time.
    const NativeDashboardConfiguration parsed(configuration);
    QList<NativeProjectLibrary> libraries;
    for (qsizetype index = 0; index < parsed.libraries.size(); ++index)
        libraries.append(NativeProjectLibrary(index, parsed.libraries.at(index)));
    // What a card shows of each library.
    qsizetype shown = 0;
    for (const NativeProjectLibrary& library : libraries) {
        shown += library.statusLabel().size() + library.scheduleLabel().size() + library.lastBackupDisplay().size() +
                 library.sizeDisplay().size() + library.backupCountLabel().size() +
                 library.nextBackupDisplay(now).size() + library.backupEventSignature().size();
        shown += int(library.statusTone());
    }
    // Checking the summed label sizes gives every label call a use, so none of them can be dropped
    // as dead work.
    if (shown == 0)
        std::fprintf(stderr, "Nothing was shown.\n");
}

struct ListedFile {
    std::string name;
    timespec modified;
    off_t size;
};

// Every entry's name, time and size, and nothing else.
void bareListing() {
    // Each listing is kept until the end, so the baseline also pays for holding every entry.
    std::vector<std::vector<ListedFile>> listings;
    for (const QString& folder : folders) {
        std::vector<ListedFile> files;
        DIR* dir = ::opendir(QFile::encodeName(folder).constData());
        if (!dir)
            continue;
        while (const dirent* entry = ::readdir(dir)) {
            struct stat status;
            // A leading dot skips "." and ".." along with hidden files; fstatat resolves each name
            // against the open folder, with no full path to build.
            if (entry->d_name[0] != '.' && ::fstatat(::dirfd(dir), entry->d_name, &status, 0) == 0)
                files.push_back({entry->d_name, status.st_mtim, status.st_size});
        }
        ::closedir(dir);
        listings.push_back(std::move(files));
    }
    // A folder that fails to open is skipped, which leaves the count short.
    if (listings.size() != size_t(folders.size()))
        std::fprintf(stderr, "A folder could not be listed.\n");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // A fixed locale keeps the label text, and so the work, the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir root;
    if (!root.isValid() || !makeFixture(root.path())) {
        std::fprintf(stderr, "Could not create the backup folders.\n");
        return 1;
    }
    // Warm the file system caches for both alike.
    bareListing();
    buildLibraries();
    // Alternated rounds, at least 11 and at most 61, until the median ratio is resolved to 1.5%.
    const BenchRounds::Comparison result = BenchRounds::compare(buildLibraries, bareListing);
    BenchRounds::printComparison("Build 200 libraries of 1,000 backup files", "library build",
                                 "bare readdir + fstatat", result, 1.15);
    // The exit status stays 0 whatever the verdict; the verdict only appears in the printed
    // output.
    return 0;
}
