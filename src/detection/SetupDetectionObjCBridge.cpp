/*
 * Answers named setup checks and the save-after-scan request with QVariantMap responses. Each
 * public method builds a fresh SetupDetectionService, dispatches on the exact name to a helper,
 * and that helper reruns the needed detections and turns their results into text. Operational
 * responses carry status "ok" or "failed", displayDetail, recoveryDetail and an optional
 * summaryValue. Detailed responses carry a raw status name and one detail text. Nothing is cached
 * between calls, so helpers such as detectLocation repeat the configuration detection every time.
 */
#include "SetupDetectionObjCBridge.h"

#include "ClassRegistry.h"
#include "SetupDetectionService.h"

#include <QLocale>

#include <array>

namespace {

// Keys of the returned maps, which callers read by these exact strings.
const QString keyStatus = QStringLiteral("status");
const QString keyDisplayDetail = QStringLiteral("displayDetail");
const QString keyRecoveryDetail = QStringLiteral("recoveryDetail");
const QString keySummaryValue = QStringLiteral("summaryValue");
const QString keyDetail = QStringLiteral("detail");
const QString keyDidSave = QStringLiteral("didSave");
const QString keyProtectedLibraryCount = QStringLiteral("protectedLibraryCount");

// The status here is only "ok" or "failed", so a warning from a detection has to be folded into
// one of them by the caller. summaryValue is left out rather than set empty when it is not given.
QVariantMap operationalResponse(bool ok, const QString& displayDetail, const QString& recoveryDetail,
                                const std::optional<QString>& summaryValue = std::nullopt) {
    QVariantMap answer{{keyStatus, ok ? QStringLiteral("ok") : QStringLiteral("failed")},
                       {keyDisplayDetail, displayDetail},
                       {keyRecoveryDetail, recoveryDetail}};
    if (summaryValue)
        answer.insert(keySummaryValue, *summaryValue);
    return answer;
}

// Detailed responses pass the detection status through by its raw name, so warning and skipped
// reach the caller unchanged.
QVariantMap response(SetupDetectionStatus status, const QString& detail) {
    return {{keyStatus, rawValue(status)}, {keyDetail, detail}};
}

// Missing and whitespace-only lines are dropped, and the message comes back unchanged if none are
// left. Example: "M" with {nullopt, "  x "} gives "M\n\nTechnical Details:\nx".
QString recoveryDetail(const QString& message, const QList<std::optional<QString>>& technicalLines) {
    QStringList lines;
    for (const std::optional<QString>& line : technicalLines) {
        const QString trimmed = line.value_or(QString()).trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    if (lines.isEmpty())
        return message;
    return message + QStringLiteral("\n\nTechnical Details:\n") + lines.join(QLatin1Char('\n'));
}

// A count of 1 gives "1 Project Library found.". A count of 3 with the fallback flag gives "3
// Project Libraries configured.".
QString projectLibraryDetail(qsizetype count, bool isConfiguredFallback) {
    const QString suffix = isConfiguredFallback ? QStringLiteral("configured.") : QStringLiteral("found.");
    if (count == 1)
        return QStringLiteral("1 Project Library ") + suffix;
    return QString::number(count) + QStringLiteral(" Project Libraries ") + suffix;
}

// The searched paths are listed only when no path was found. A found tool shows its path and, if
// known, its version, one per line.
QString toolDetail(const SetupToolDetectionResult& tool) {
    QStringList lines{tool.name + QStringLiteral(": ") + rawValue(tool.status)};
    if (tool.path)
        lines.append(QStringLiteral("Path: ") + *tool.path);
    if (tool.version)
        lines.append(QStringLiteral("Version: ") + *tool.version);
    if (!tool.path)
        lines.append(QStringLiteral("Searched paths: ") + tool.searchedPaths.join(QStringLiteral(", ")));
    return lines.join(QLatin1Char('\n'));
}

// A tool with warning status still counts as ready if it has a path. An empty list counts as
// ready.
bool toolsReady(const QList<SetupToolDetectionResult>& tools) {
    for (const SetupToolDetectionResult& tool : tools) {
        if (tool.status == SetupDetectionStatus::failed || !tool.path)
            return false;
    }
    return true;
}

// A path made only of whitespace counts as not ready. A warning status passes.
bool locationReady(const SetupBackupLocationDetectionResult& location) {
    return location.status != SetupDetectionStatus::failed && !location.path.trimmed().isEmpty();
}

// Both conditions must hold: a non-failed status with canWrite false is still not ready.
bool writeReady(const SetupWritePermissionResult& write) {
    return write.canWrite && write.status != SetupDetectionStatus::failed;
}

// Sizes as a file manager shows them: decimal units, whole kilobytes, one decimal for
// megabytes and two from gigabytes on, trailing zeros dropped.
QString fileStyleByteCount(qint64 bytes) {
    // Zero and one byte have fixed wordings. Other values whose magnitude is below 1000, negatives
    // included, are shown as plain bytes.
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes > -1000 && bytes < 1000)
        return QString::number(bytes) + QStringLiteral(" bytes");
    constexpr std::array<const char*, 6> units{"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    // The 999.5 threshold moves up a unit before rounding could show "1000". Example: 999,600
    // bytes is 999.6 KB, so it becomes 0.9996 MB, which rounds to "1.0" and is trimmed to "1 MB".
    // The loop stops at EB.
    while (std::abs(value) >= 999.5 && unit + 1 < units.size()) {
        value /= 1000.0;
        ++unit;
    }
    // Example: 1,234,567,890 bytes is about 1.2346 GB, shown with two decimals as "1.23 GB".
    // 1,500,000 bytes gives "1.5 MB".
    const int decimals = unit == 0 ? 0 : (unit == 1 ? 1 : 2);
    QString number = QString::number(value, 'f', decimals);
    // Zeros are trimmed only after a decimal point, so whole kilobytes such as "100 KB" keep their
    // zeros.
    if (number.contains(QLatin1Char('.'))) {
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(QLatin1Char('.')))
            number.chop(1);
    }
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

// The order is pg_dump, pg_dumpall, psql, and each call reruns that tool's detection.
QList<SetupToolDetectionResult> detectToolsInBridgeOrder(const SetupDetectionService& service) {
    return {service.detectTool(QStringLiteral("pg_dump")), service.detectTool(QStringLiteral("pg_dumpall")),
            service.detectTool(QStringLiteral("psql"))};
}

// The psql path may be nullopt; it is passed to library detection as it stands, together with the
// names already configured.
QList<SetupProjectLibraryDetectionResult> detectLibraries(const SetupDetectionService& service) {
    const SetupToolDetectionResult psql = service.detectTool(QStringLiteral("psql"));
    const QSet<QString> configuredNames = service.configuredLibraryNames();
    return service.detectProjectLibraries(psql.path, configuredNames);
}

// The default location is derived from a fresh detection of the current configuration.
SetupBackupLocationDetectionResult detectLocation(const SetupDetectionService& service) {
    return service.detectDefaultBackupLocation(service.detectCurrentConfiguration());
}

// ---- Operational checks

QVariantMap projectServerCheck(const SetupDetectionService& service) {
    // Only ok counts as ready. A warning from the server detection is reported as failed.
    const SetupProjectServerDetectionResult server = service.detectHalvikProjectServer();
    const bool ok = server.status == SetupDetectionStatus::ok;
    return operationalResponse(
        ok, ok ? QStringLiteral("Project Server is ready.") : QStringLiteral("No Project Server was found."),
        recoveryDetail(
            QStringLiteral("No Project Server was found. Run the scan again or use Advanced Setup to "
                           "choose manual connection settings."),
            {server.message, server.technicalDetail}));
}

QVariantMap projectLibrariesCheck(const SetupDetectionService& service) {
    const QList<SetupProjectLibraryDetectionResult> libraries = detectLibraries(service);
    const QString recovery =
        QStringLiteral("No Project Libraries were found.\n\nThis is completely okay.\n\n"
                       "Run the scan again or use Advanced Setup to add libraries manually.");
    // An empty list is reported as failed, even though the text calls it okay, and it carries no
    // summaryValue.
    if (libraries.isEmpty())
        return operationalResponse(
            false, QStringLiteral("No Project Libraries were found. This is completely okay."), recovery);
    // When every library is already configured, the wording says "configured." instead of
    // "found.". summaryValue is the count as text.
    const bool allConfigured = std::all_of(libraries.cbegin(), libraries.cend(),
                                           [](const auto& library) { return library.isAlreadyConfigured; });
    return operationalResponse(true, projectLibraryDetail(libraries.size(), allConfigured), recovery,
                               QString::number(libraries.size()));
}

QVariantMap backupToolsCheck(const SetupDetectionService& service) {
    const QList<SetupToolDetectionResult> tools = detectToolsInBridgeOrder(service);
    const bool ok = toolsReady(tools);
    // Every tool adds a line, so the recovery text always ends with technical details for all
    // three tools.
    QList<std::optional<QString>> lines;
    for (const SetupToolDetectionResult& tool : tools)
        lines.append(toolDetail(tool));
    return operationalResponse(
        ok, ok ? QStringLiteral("Backup tools are ready.") : QStringLiteral("Backup tools need attention."),
        recoveryDetail(
            QStringLiteral("Backup tools could not be confirmed. Run the scan again or use Advanced "
                           "Setup to choose the tools folder manually."),
            lines));
}

QVariantMap backupLocationCheck(const SetupDetectionService& service) {
    const SetupBackupLocationDetectionResult location = detectLocation(service);
    const bool ok = locationReady(location);
    // summaryValue carries the location path only when the location is ready.
    return operationalResponse(
        ok,
        ok ? QStringLiteral("Backup location is ready.")
           : QStringLiteral("Backup location could not be confirmed."),
        recoveryDetail(
            QStringLiteral("Backup location could not be confirmed. Run the scan again or use Advanced "
                           "Setup to choose a backup location manually."),
            {location.message, QStringLiteral("Path: ") + location.path,
             QStringLiteral("Source: ") + location.source}),
        ok ? std::optional<QString>(location.path) : std::nullopt);
}

QVariantMap folderAccessCheck(const SetupDetectionService& service) {
    // Runs the configuration and location detections again, then checks write access on the
    // resulting path, which may be empty if no location was found.
    const SetupWritePermissionResult write = service.inspectWritePermissions(detectLocation(service).path);
    const bool ok = writeReady(write);
    return operationalResponse(
        ok,
        ok ? QStringLiteral("Folder access is ready.")
           : QStringLiteral("Folder access could not be verified."),
        recoveryDetail(
            QStringLiteral("Folder access could not be verified. Run the scan again or use Advanced Setup "
                           "to choose a different backup location."),
            {write.message, QStringLiteral("Path: ") + write.path, write.technicalDetail}));
}

// ---- Save

QList<std::optional<QString>> statusLines(const SetupDetectionReport& report) {
    // Each of these lines is non-empty, so recoveryDetail always appends all five after the
    // message.
    return {
        QStringLiteral("Project Server: ") + rawValue(report.projectServer.status) + QStringLiteral(" - ") +
            report.projectServer.message,
        QStringLiteral("Project Libraries: ") + QString::number(report.projectLibraries.size()),
        QStringLiteral("Backup Tools: pg_dump=") + rawValue(report.pgDump.status) +
            QStringLiteral(", pg_dumpall=") + rawValue(report.pgDumpAll.status) + QStringLiteral(", psql=") +
            rawValue(report.psql.status),
        QStringLiteral("Backup Location: ") + rawValue(report.defaultBackupLocation.status) +
            QStringLiteral(" - ") + report.defaultBackupLocation.path,
        QStringLiteral("Folder Access: ") + rawValue(report.writePermission.status) + QStringLiteral(" - ") +
            report.writePermission.message,
    };
}

// Applies the same readiness rules as the five operational checks, so a save goes ahead only when
// each of those checks would report ok.
bool scanPasses(const SetupDetectionReport& report) {
    return report.projectServer.status == SetupDetectionStatus::ok && !report.projectLibraries.isEmpty() &&
           toolsReady({report.pgDump, report.pgDumpAll, report.psql}) &&
           locationReady(report.defaultBackupLocation) && writeReady(report.writePermission);
}

// ---- Checks of runCheckNamed

QVariantMap toolResponse(const QString& name, const SetupDetectionService& service) {
    // Detects all three tools and keeps the one whose reported name equals the request. If none
    // matches, the answer is an unknown-check warning.
    for (const SetupToolDetectionResult& tool : detectToolsInBridgeOrder(service)) {
        if (tool.name != name)
            continue;
        QString detail = tool.message;
        if (tool.path)
            detail += QStringLiteral("\nPath: ") + *tool.path;
        if (tool.version)
            detail += QStringLiteral("\nVersion: ") + *tool.version;
        if (!tool.path)
            detail += QStringLiteral("\nSearched paths:\n") + tool.searchedPaths.join(QLatin1Char('\n'));
        return response(tool.status, detail);
    }
    return response(SetupDetectionStatus::warning, QStringLiteral("Unknown setup check: ") + name);
}

// The detail always lists the path, the library count and the email setting, whatever the status.
QVariantMap currentConfigurationCheck(const SetupDetectionService& service) {
    const SetupConfigurationDetectionResult configuration = service.detectCurrentConfiguration();
    return response(configuration.status,
                    configuration.message + QStringLiteral("\nPath: ") + configuration.path +
                        QStringLiteral("\nLibraries: ") + QString::number(configuration.libraryCount) +
                        QStringLiteral(", Email settings: ") +
                        (configuration.hasEmailSettings ? QStringLiteral("yes") : QStringLiteral("no")));
}

// PostgreSQL detection gets the psql path from a fresh tool detection. Host, port, database and
// user are always printed, so a port of 0 appears as ":0".
QVariantMap postgreSQLCheck(const SetupDetectionService& service) {
    const SetupPostgreSQLDetectionResult result =
        service.detectPostgreSQL(service.detectTool(QStringLiteral("psql")).path);
    QString detail = result.message + QStringLiteral("\nHost: ") + result.host + QLatin1Char(':') +
                     QString::number(result.port) + QStringLiteral(", Database: ") + result.database +
                     QStringLiteral(", User: ") + result.user;
    if (result.version)
        detail += QStringLiteral("\nVersion: ") + *result.version;
    if (result.technicalDetail && !result.technicalDetail->isEmpty())
        detail += QLatin1Char('\n') + *result.technicalDetail;
    return response(result.status, detail);
}

// Empty parts are left out, so the detail can be just the message, just the technical detail, or
// empty.
QVariantMap projectServerDetailCheck(const SetupDetectionService& service) {
    const SetupProjectServerDetectionResult server = service.detectHalvikProjectServer();
    QStringList parts;
    for (const QString& part : {server.message, server.technicalDetail.value_or(QString())}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return response(server.status, parts.join(QLatin1Char('\n')));
}

QVariantMap projectLibrariesDetailCheck(const SetupDetectionService& service) {
    const QList<SetupProjectLibraryDetectionResult> libraries = detectLibraries(service);
    // An empty list gives warning here, while the operational check reports the same case as
    // failed.
    if (libraries.isEmpty())
        return response(SetupDetectionStatus::warning, QStringLiteral("No project libraries were detected."));
    QStringList lines;
    for (const SetupProjectLibraryDetectionResult& library : libraries) {
        QString line = library.databaseName;
        if (library.isAlreadyConfigured)
            line += QStringLiteral(" (already configured)");
        // The size is shown only when an estimate exists, formatted by fileStyleByteCount.
        if (library.estimatedSizeBytes)
            line += QStringLiteral(" - ") + fileStyleByteCount(*library.estimatedSizeBytes);
        lines.append(line);
    }
    return response(SetupDetectionStatus::ok,
                    QStringLiteral("Detected ") + QString::number(libraries.size()) +
                        QStringLiteral(" project library candidate(s):\n") + lines.join(QLatin1Char('\n')));
}

// Available space is appended only when free bytes are known.
QVariantMap defaultBackupLocationCheck(const SetupDetectionService& service) {
    const SetupBackupLocationDetectionResult location = detectLocation(service);
    QString detail = location.message + QStringLiteral("\nPath: ") + location.path +
                     QStringLiteral("\nSource: ") + location.source;
    if (location.freeBytes)
        detail += QStringLiteral("\nAvailable space: ") + fileStyleByteCount(*location.freeBytes);
    return response(location.status, detail);
}

// Reruns location detection to get the path it tests. The detail always states whether a directory
// was created.
QVariantMap writePermissionsCheck(const SetupDetectionService& service) {
    const SetupWritePermissionResult write = service.inspectWritePermissions(detectLocation(service).path);
    QString detail = write.message + QStringLiteral("\nPath: ") + write.path +
                     QStringLiteral("\nCreated directory: ") +
                     (write.createdDirectory ? QStringLiteral("yes") : QStringLiteral("no"));
    if (write.technicalDetail && !write.technicalDetail->isEmpty())
        detail += QLatin1Char('\n') + *write.technicalDetail;
    return response(write.status, detail);
}

} // namespace

SetupDetectionObjCBridge::SetupDetectionObjCBridge() = default;

void SetupDetectionObjCBridge::registerClass() {
    ClassRegistry::add(staticMetaObject);
}

// Names match exactly and case-sensitively. An unknown name gives a failed response that carries
// the name in its recovery text.
QVariantMap SetupDetectionObjCBridge::runOperationalCheckNamed(const QString& name) const {
    const SetupDetectionService service;
    if (name == QLatin1String("Project Server"))
        return projectServerCheck(service);
    if (name == QLatin1String("Project Libraries"))
        return projectLibrariesCheck(service);
    if (name == QLatin1String("Backup Tools"))
        return backupToolsCheck(service);
    if (name == QLatin1String("Backup Location"))
        return backupLocationCheck(service);
    if (name == QLatin1String("Folder Access"))
        return folderAccessCheck(service);
    return operationalResponse(false, QStringLiteral("Setup check could not be completed."),
                               QStringLiteral("Unknown setup check: ") + name);
}

// Runs a full detection and saves only if every check passes. Otherwise it answers didSave false
// with the status lines as technical details.
QVariantMap SetupDetectionObjCBridge::saveRuntimeSettingsAfterSuccessfulScan() const {
    const SetupDetectionService service;
    const SetupDetectionReport report = service.runFullDetection();
    if (!scanPasses(report)) {
        return {{keyDidSave, false},
                {keyRecoveryDetail,
                 recoveryDetail(
                     QStringLiteral("Setup settings could not be saved because one or more checks need "
                                    "attention. Run the scan again or use Advanced Setup."),
                     statusLines(report))}};
    }
    // The save fills error and libraryCount through pointers. libraryCount keeps its 0 unless the
    // save sets it.
    SetupDetectionError error;
    int libraryCount = 0;
    if (!service.saveEngineRuntimeConfiguration(service.engineRuntimeConfiguration(report), &error,
                                                &libraryCount)) {
        return {{keyDidSave, false},
                {keyRecoveryDetail,
                 recoveryDetail(QStringLiteral("Setup settings could not be saved. Run the scan again or use "
                                               "Advanced Setup."),
                                {error.localizedDescription})}};
    }
    // On success recoveryDetail is present but empty, and the protected library count is sent as
    // text.
    return {{keyDidSave, true},
            {keyRecoveryDetail, QString()},
            {keyProtectedLibraryCount, QString::number(libraryCount)}};
}

// These names differ from the operational ones, apart from "Project Libraries", which here gives
// the per-library listing. An unknown name gives warning, not failed.
QVariantMap SetupDetectionObjCBridge::runCheckNamed(const QString& name) const {
    const SetupDetectionService service;
    if (name == QLatin1String("Current Configuration"))
        return currentConfigurationCheck(service);
    if (name == QLatin1String("psql") || name == QLatin1String("pg_dump") ||
        name == QLatin1String("pg_dumpall"))
        return toolResponse(name, service);
    if (name == QLatin1String("PostgreSQL"))
        return postgreSQLCheck(service);
    if (name == QLatin1String("Halvik Studio Project Server"))
        return projectServerDetailCheck(service);
    if (name == QLatin1String("Project Libraries"))
        return projectLibrariesDetailCheck(service);
    if (name == QLatin1String("Default Backup Location"))
        return defaultBackupLocationCheck(service);
    if (name == QLatin1String("Write Permissions"))
        return writePermissionsCheck(service);
    return response(SetupDetectionStatus::warning, QStringLiteral("Unknown setup check: ") + name);
}
