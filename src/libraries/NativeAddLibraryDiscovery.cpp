/*
 * Turns one full detection report into what the add sheet shows and logs. `evaluate` goes first
 * and splits the report into displayed libraries and filtering reasons. Its two outputs are then
 * passed back, together with the same report, to `technicalDetails`, `summaryLogLine` and
 * `didFail`, so all three describe the same filtering. Nothing is kept between calls.
 */
#include "NativeAddLibraryDiscovery.h"

#include "BoundedText.h"
#include "NativeLibraryFormRules.h"

namespace NativeAddLibraryDiscovery {

namespace {

const QString emptyNameReason = QStringLiteral("empty library name");

QStringList reportedNames(const SetupDetectionReport& report) {
    QStringList names;
    for (const SetupProjectLibraryDetectionResult& result : report.projectLibraries)
        names.append(result.databaseName);
    return names;
}

QStringList displayedNames(const QList<NativeDiscoveredProjectLibrary>& libraries) {
    QStringList names;
    for (const NativeDiscoveredProjectLibrary& library : libraries)
        names.append(library.name);
    return names;
}

} // namespace

Outcome evaluate(const SetupDetectionReport& report) {
    Outcome outcome;
    for (const SetupProjectLibraryDetectionResult& result : report.projectLibraries) {
        // A name that is blank once trimmed is left out and leaves one reason per library. For
        // example, "A", "  ", "B" gives two displayed libraries and one "empty library name"
        // reason.
        if (NativeLibraryFormRules::trimmed(result.databaseName).isEmpty()) {
            outcome.filteringReasons.append(emptyNameReason);
            continue;
        }
        // The name stays as reported, untrimmed. The third field is true only when this library's
        // own status is failed; the Project Server's status plays no part here.
        outcome.displayedLibraries.append(
            {result.databaseName, result.isAlreadyConfigured, result.status == SetupDetectionStatus::failed});
    }
    return outcome;
}

QString technicalDetails(const SetupDetectionReport& report,
                         const QList<NativeDiscoveredProjectLibrary>& displayedLibraries,
                         const QStringList& filteringReasons) {
    const QString none = QStringLiteral("<none>");
    return QStringList{
        QStringLiteral("Source: SetupDetectionService.runFullDetection()"),
        QStringLiteral("Project Server: ") + rawValue(report.projectServer.status),
        QStringLiteral("psql path: ") + report.psql.path.value_or(QStringLiteral("<not found>")),
        QStringLiteral("configured count: ") + QString::number(report.configuration.libraryCount),
        QStringLiteral("detected count: ") + QString::number(report.projectLibraries.size()),
        QStringLiteral("displayed count: ") + QString::number(displayedLibraries.size()),
        QStringLiteral("detected names: ") +
            BoundedText::list(reportedNames(report), QStringLiteral(", "), none),
        QStringLiteral("displayed names: ") +
            BoundedText::list(displayedNames(displayedLibraries), QStringLiteral(", "), none),
        QStringLiteral("filtering: ") +
            BoundedText::list(filteringReasons, QStringLiteral("; "), QStringLiteral("none")),
        QStringLiteral("config path: ") + report.configuration.path,
    }
        .join(QLatin1Char('\n'));
}

QString summaryLogLine(const SetupDetectionReport& report,
                       const QList<NativeDiscoveredProjectLibrary>& displayedLibraries,
                       const QStringList& filteringReasons) {
    return QStringLiteral("source=SetupDetectionService; configured_count=") +
           QString::number(report.configuration.libraryCount) + QStringLiteral("; detected_count=") +
           QString::number(report.projectLibraries.size()) + QStringLiteral("; displayed_count=") +
           QString::number(displayedLibraries.size()) + QStringLiteral("; detected_names=") +
           BoundedText::list(reportedNames(report), QStringLiteral(", "), QString()) +
           QStringLiteral("; displayed_names=") +
           BoundedText::list(displayedNames(displayedLibraries), QStringLiteral(", "), QString()) +
           QStringLiteral("; filtering=") +
           BoundedText::list(filteringReasons, QStringLiteral("; "), QStringLiteral("none"));
}

bool didFail(const SetupDetectionReport& report,
             const QList<NativeDiscoveredProjectLibrary>& displayedLibraries) {
    // Both conditions are needed. A failed Project Server check with at least one displayed
    // library is not a failure, and an empty list with a working server is the nothing-found case
    // instead.
    return report.projectServer.status == SetupDetectionStatus::failed && displayedLibraries.isEmpty();
}

} // namespace NativeAddLibraryDiscovery
