#pragma once

#include "NativeAddLibraryDiscoveryLog.h"
#include "NativeLibraryFormModel.h"
#include "TestFiles.h"
#include "ViewFixture.h"

#include <QJsonArray>
#include <QStringList>

// The library sheets inside the view fixture: their services, the shared configuration they
// save into and the discovery log they write.
namespace LibrarySheetTestSupport {

inline NativeLibraryFormModel::Services services(ViewFixture& fixture, double engineLimitSeconds = 15.0) {
    NativeLibraryFormModel::Services value;
    value.pythonService = &fixture.pythonService();
    value.dashboardStore = &fixture.store();
    value.engineStartLimitSeconds = engineLimitSeconds;
    return value;
}

// Writes the shared configuration with these libraries and reloads the store.
inline bool useLibraries(ViewFixture& fixture, const QJsonArray& libraries) {
    if (!fixture.writeConfiguration(libraries))
        return false;
    fixture.reloadStore();
    return true;
}

inline QJsonArray fileLibraries() {
    return TestFiles::readJson(NativeDashboardStore::configurationURL())
        .value(QStringLiteral("libraries"))
        .toArray();
}

// The discovery log's messages without their time stamps.
inline QStringList discoveryLogMessages() {
    QStringList messages;
    const QString text = QString::fromUtf8(TestFiles::readFile(NativeAddLibraryDiscoveryLog::defaultPath()));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const qsizetype start = line.indexOf(QStringLiteral("] "));
        if (line.startsWith(QLatin1Char('[')) && start > 0)
            messages.append(line.mid(start + 2));
    }
    return messages;
}

} // namespace LibrarySheetTestSupport
