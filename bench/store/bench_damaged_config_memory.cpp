// Peak memory of one dashboard reload over large or damaged configuration files, each case in a
// fresh process so that peaks do not mix: a 3 MB library name, 1,000,000 entries that are not
// objects (2 MB), the same kind of file at 20 MB, and 20 MB that is not JSON. A small default
// file is the baseline: what the process takes anyway. Alternated rounds, median and spread of
// the peak (VmHWM), printed next to the file size, with the largest entry the reload wrote to
// the native dashboard log against the entry bound, and what stays resident after the reload.
// Goals: no entry over the bound, and for the 20 MB files the peak above the baseline within 20
// times the file's size. The parsed JSON alone takes about 8.6 times a file of two-byte list
// items (16 bytes an item), and the debug report's indented copy of it up to 7 times more while
// it is written.
//   bench_damaged_config_memory [rounds]

#include "NativeDashboardStore.h"

#include "BenchRounds.h"

#include "LogFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <vector>

namespace {

struct Case {
    const char* name;
    QByteArray (*content)();
    // Held to the memory goal; small files are dominated by what the allocator keeps.
    bool memoryGoal = false;
};

QByteArray entriesThatAreNotObjects(qsizetype count) {
    QByteArray bytes = R"({"config_version":1,"libraries":[)";
    bytes.reserve(bytes.size() + count * 2 + 2);
    for (qsizetype i = 0; i < count; ++i)
        bytes += i ? ",0" : "0";
    return bytes + "]}";
}

QByteArray defaultFile() {
    return NativeDashboardStore::configurationFileBytes(NativeDashboardStore::defaultConfiguration());
}

QByteArray hugeLibraryName() {
    return R"({"config_version":1,"libraries":[{"dbname":")" + QByteArray(3 * 1024 * 1024, 'n') +
           R"(","backup_dir":"/nowhere"}]})";
}

QByteArray millionEntries() {
    return entriesThatAreNotObjects(1000000);
}

QByteArray twentyMegabytes() {
    return entriesThatAreNotObjects(10 * 1024 * 1024);
}

QByteArray twentyMegabytesNotJson() {
    return twentyMegabytes().chopped(2);
}

const std::vector<Case> cases{
    {"baseline: default file", &defaultFile},               // what any reload takes
    {"3 MB library name", &hugeLibraryName},                // one value far over its bound
    {"1,000,000 entries not objects", &millionEntries},     // a million shape errors, 2 MB
    {"20 MB, entries not objects", &twentyMegabytes, true}, // the same at 20 MB
    {"20 MB, not JSON", &twentyMegabytesNotJson, true},     // parsed up to its end, then damaged
};

qint64 statusKilobytes(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The log's entries: each starts a line with "[<time>] ".
qint64 largestEntry(const QByteArray& log) {
    static const QRegularExpression start(
        QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\] "),
        QRegularExpression::MultilineOption);
    const QString text = QString::fromLatin1(log);
    qint64 largest = 0;
    qsizetype previous = -1;
    for (auto match = start.globalMatch(text); match.hasNext();) {
        const qsizetype at = match.next().capturedStart();
        if (previous >= 0)
            largest = std::max<qint64>(largest, at - previous);
        previous = at;
    }
    return previous < 0 ? 0 : std::max<qint64>(largest, text.size() - previous);
}

// Writes the case's file; its size, or -1.
qint64 writeCase(int index) {
    const QByteArray content = cases[size_t(index)].content();
    QFile file(NativeDashboardStore::configurationURL());
    if (!QDir().mkpath(QFileInfo(file).absolutePath()) || !file.open(QIODevice::WriteOnly) ||
        file.write(content) != content.size())
        return -1;
    return content.size();
}

// The child: writes the case's file, reloads once, prints
// "<file bytes> <peak kB> <largest entry> <resident kB after>".
int runCase(int index) {
    const qint64 fileBytes = writeCase(index);
    if (fileBytes < 0)
        return 1;
    // The peak counts from here: making the file is the fixture's work, not the reload's.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return 1;
    clear.close();

    NativeDashboardStore store;
    store.load(QStringLiteral("dashboard"));
    const qint64 peak = statusKilobytes("VmHWM:");
    const qint64 resident = statusKilobytes("VmRSS:");

    QFile log(NativeDashboardStore::nativeDashboardLogURL());
    const qint64 entry = log.open(QIODevice::ReadOnly) ? largestEntry(log.readAll()) : -1;
    std::printf("%lld %lld %lld %lld\n", static_cast<long long>(fileBytes), static_cast<long long>(peak),
                static_cast<long long>(entry), static_cast<long long>(resident));
    return 0;
}

const char* verdict(bool baseline, bool met) {
    if (baseline)
        return "";
    return met ? "met" : "MISSED";
}

struct Measured {
    qint64 fileBytes = 0;
    std::vector<double> peaks;
    std::vector<double> residents;
    qint64 largestEntry = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "--case") == 0) {
        QCoreApplication application(argc, argv);
        return runCase(QByteArray(argv[2]).toInt());
    }
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 3;

    std::map<int, Measured> results;
    for (int round = 0; round < rounds; ++round) {
        // The order rotates every round, so no case always runs on a warmer machine.
        for (int step = 0; step < int(cases.size()); ++step) {
            const int index = (step + round) % int(cases.size());
            QTemporaryDir root;
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("KOLVANE_BACKUP_SHARED_DIR"),
                               root.path() + QStringLiteral("/shared"));
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--case"), QString::number(index)});
            if (!child.waitForFinished(-1) || child.exitCode() != 0) {
                std::fprintf(stderr, "Case \"%s\" failed.\n", cases[size_t(index)].name);
                return 1;
            }
            const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
            Measured& measured = results[index];
            measured.fileBytes = fields.value(0).toLongLong();
            measured.peaks.push_back(fields.value(1).toDouble());
            measured.largestEntry = std::max(measured.largestEntry, fields.value(2).toLongLong());
            measured.residents.push_back(fields.value(3).toDouble());
        }
    }

    const double baseline = BenchRounds::median(results[0].peaks);
    std::printf("Peak memory of one reload, each case in its own process (%d rounds, load average %s)\n",
                rounds, BenchRounds::loadAverage().c_str());
    std::printf("Log entry bound: %lld bytes\n", static_cast<long long>(LogFile::entryLimit));
    bool met = true;
    for (const auto& [index, measured] : results) {
        const double peak = BenchRounds::median(measured.peaks);
        const double above = (peak - baseline) * 1024;
        const double multiple = index == 0 ? 0 : above / double(measured.fileBytes);
        const bool caseMet = index == 0 || ((multiple <= 20 || !cases[size_t(index)].memoryGoal) &&
                                            measured.largestEntry <= LogFile::entryLimit);
        met = met && caseMet;
        std::printf("  %-30s file %9lld bytes  peak %7.0f kB (range %.0f-%.0f), above baseline %5.1f x file;"
                    "  resident after %7.0f kB;  largest log entry %6lld bytes  %s\n",
                    cases[size_t(index)].name, static_cast<long long>(measured.fileBytes), peak,
                    BenchRounds::quantile(measured.peaks, 0), BenchRounds::quantile(measured.peaks, 1),
                    multiple, BenchRounds::median(measured.residents),
                    static_cast<long long>(measured.largestEntry), verdict(index == 0, caseMet));
    }
    std::printf("Goal: no log entry over the bound, and for the 20 MB files a peak above baseline <= 20 x "
                "the file size: %s\n",
                met ? "met" : "MISSED");
    return 0;
}
