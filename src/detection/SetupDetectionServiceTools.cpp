// PostgreSQL tool discovery of SetupDetectionService.
#include "SetupDetectionService.h"

#include "SetupDetectionSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVersionNumber>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using SetupDetectionSupport::flag;
using SetupDetectionSupport::joinPath;

// Only a regular file (links followed) that we may execute is a tool; a folder named psql is not.
bool isExecutableFile(const QString& path) {
    // stat() follows symlinks, so a link to an executable file qualifies. A dangling link or a
    // folder does not.
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st {};
    return ::stat(encoded.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(encoded.constData(), X_OK) == 0;
}

// Newest version first: "15" before "9.6", "16beta1" beside "16"; names that are no version last.
bool newerFirst(const QString& left, const QString& right) {
    // Example ordering: "15" before "9.6", since 15 > 9.6. Ties compare the full strings in
    // reverse, so "16beta1" comes before "16". Names with no leading number, such as "current", go
    // after all versions and are ordered the same reversed way.
    qsizetype leftSuffix = 0;
    qsizetype rightSuffix = 0;
    const QVersionNumber leftVersion = QVersionNumber::fromString(left, &leftSuffix);
    const QVersionNumber rightVersion = QVersionNumber::fromString(right, &rightSuffix);
    if (leftVersion.isNull() != rightVersion.isNull())
        return !leftVersion.isNull();
    if (leftVersion != rightVersion)
        return leftVersion > rightVersion;
    return left > right;
}

} // namespace

// Every candidate is logged, even after one is chosen, and the first executable one wins, so
// candidate order is the priority. A found tool whose "--version" exits non-zero keeps its path
// but is only a warning. The version shown is the first non-empty line of the combined output.
SetupToolDetectionResult SetupDetectionService::detectTool(const QString& name) const {
    const QStringList candidates = candidateToolPaths(name);
    logDebug(QStringLiteral("Tool check ") + name + QStringLiteral(": candidates=") +
             candidates.join(QStringLiteral(", ")));
    std::optional<QString> chosen;
    for (const QString& candidate : candidates) {
        const bool executable = isExecutableFile(candidate);
        logDebug(QStringLiteral("Tool candidate ") + name + QStringLiteral(": path=") + candidate +
                 QStringLiteral(", exists=") + flag(QFileInfo::exists(candidate)) +
                 QStringLiteral(", executable=") + flag(executable));
        if (executable && !chosen)
            chosen = candidate;
    }
    SetupToolDetectionResult result;
    result.name = name;
    result.searchedPaths = candidates;
    if (!chosen) {
        logDebug(QStringLiteral("Tool check ") + name + QStringLiteral(": not found."));
        result.status = SetupDetectionStatus::failed;
        result.message = name + QStringLiteral(" was not found.");
        return result;
    }
    logDebug(QStringLiteral("Tool check ") + name + QStringLiteral(": using path=") + *chosen);
    const CommandResult version =
        runCommand(*chosen, {QStringLiteral("--version")}, SetupCommandRunner::processEnvironment(),
                   m_options.timeoutSeconds);
    result.path = chosen;
    if (version.exitCode == 0) {
        result.version = firstNonEmptyLine(version.combinedOutput());
        logDebug(QStringLiteral("Tool check ") + name + QStringLiteral(": ready, version=") +
                 result.version.value_or(QStringLiteral("<unknown>")));
        result.status = SetupDetectionStatus::ok;
        result.message = name + QStringLiteral(" was found.");
    } else {
        logDebug(QStringLiteral("Tool check ") + name + QStringLiteral(": warning, version command exit=") +
                 QString::number(version.exitCode));
        result.status = SetupDetectionStatus::warning;
        result.message = name + QStringLiteral(" exists but did not return a version.");
    }
    return result;
}

// Three independent searches, in the order pg_dump, pg_dumpall, psql.
QList<SetupToolDetectionResult> SetupDetectionService::detectPostgreSQLTools() const {
    return {detectTool(QStringLiteral("pg_dump")), detectTool(QStringLiteral("pg_dumpall")),
            detectTool(QStringLiteral("psql"))};
}

// Priority order: the configured runtime path, then the preferred bin folder, then each versioned
// base newest first, then PATH. Only the first copy of a repeated path is kept. Names other than
// the three tools get no configured path.
QStringList SetupDetectionService::candidateToolPaths(const QString& name) const {
    QStringList candidates;
    const RuntimeSettings settings = runtimeSettings();
    std::optional<QString> configured;
    if (name == QLatin1String("pg_dump"))
        configured = settings.pgDumpPath;
    else if (name == QLatin1String("pg_dumpall"))
        configured = settings.pgDumpAllPath;
    else if (name == QLatin1String("psql"))
        configured = settings.psqlPath;
    if (configured)
        candidates.append(*configured);
    const ToolSearchLocations& search = m_options.toolSearch;
    if (!search.preferredBinFolder.isEmpty())
        candidates.append(joinPath(search.preferredBinFolder, name));
    for (const QString& base : search.versionedBases)
        candidates.append(globbedToolPaths(base, name));
    candidates.append(pathEnvironmentToolPaths(name));
    return unique(candidates);
}

// Example: base "/opt/pg" holding "9.6" and "15" gives "/opt/pg/15/bin/psql" and then
// "/opt/pg/9.6/bin/psql". A missing base yields no candidates. Entries that are not folders still
// produce paths, which the executable check then rejects.
QStringList SetupDetectionService::globbedToolPaths(const QString& base, const QString& name) {
    QStringList entries = QDir(base).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::sort(entries.begin(), entries.end(), newerFirst);
    QStringList paths;
    for (const QString& entry : entries)
        paths.append(joinPath(joinPath(joinPath(base, entry), QStringLiteral("bin")), name));
    return paths;
}

QStringList SetupDetectionService::pathEnvironmentToolPaths(const QString& name) const {
    // The pathVariable option replaces the environment's PATH completely. Empty parts, as in
    // "a::b" or a trailing colon, add no candidate rather than meaning the current folder.
    const QString path = m_options.toolSearch.pathVariable.value_or(qEnvironmentVariable("PATH"));
    QStringList paths;
    for (const QString& folder : path.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        paths.append(joinPath(folder, name));
    return paths;
}

// Keeps the first occurrence and the original order. Comparison is on exact strings, so
// "/usr/bin//psql" and "/usr/bin/psql" both stay.
QStringList SetupDetectionService::unique(const QStringList& paths) {
    QStringList result;
    QSet<QString> seen;
    for (const QString& path : paths) {
        if (!seen.contains(path)) {
            seen.insert(path);
            result.append(path);
        }
    }
    return result;
}
