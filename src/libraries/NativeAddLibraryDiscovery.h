#pragma once

#include "NativeDiscoveredProjectLibrary.h"
#include "SetupDetectionModels.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the add sheet makes of one full detection report: the libraries it offers, why others
// were left out, the developer's technical details and the discovery log's summary line.
namespace NativeAddLibraryDiscovery {

struct Outcome {
    QList<NativeDiscoveredProjectLibrary> displayedLibraries;
    QStringList filteringReasons;
};

// Every reported library whose name is not blank, in report order and with its name as
// reported; one "empty library name" reason per library left out.
Outcome evaluate(const SetupDetectionReport& report);

QString technicalDetails(const SetupDetectionReport& report,
                         const QList<NativeDiscoveredProjectLibrary>& displayedLibraries,
                         const QStringList& filteringReasons);
QString summaryLogLine(const SetupDetectionReport& report,
                       const QList<NativeDiscoveredProjectLibrary>& displayedLibraries,
                       const QStringList& filteringReasons);

// Nothing could be listed while the Project Server check failed.
bool didFail(const SetupDetectionReport& report,
             const QList<NativeDiscoveredProjectLibrary>& displayedLibraries);

} // namespace NativeAddLibraryDiscovery
