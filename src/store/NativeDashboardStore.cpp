/*
 * Holds the dashboard's published state (libraries, configuration message, banner and
 * running-backup flags) and reloads it from the shared configuration file. load() validates the
 * file for startup, reads it, rebuilds the library list and then decides the banner. Every setter
 * emits its change signal, even when the value is unchanged. Each banner change goes through
 * setActionMessage, which logs where the change came from before publishing it.
 */
#include "NativeDashboardStore.h"

#include "BoundedText.h"
#include "EventLog.h"
#include "NativeDashboardConfiguration.h"
#include "Pasteboard.h"
#include "SharedPaths.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// A successful load with zero libraries and failedLoad both use this text, so the two cases look
// the same in the interface.
const QString noLibrariesMessage = QStringLiteral("No Project Libraries found yet.");

// The file identifier written into banner log lines.
QString thisFile() {
    // current() is called inside this function, so it names this source file; the directory part
    // is stripped.
    return QFileInfo(QString::fromUtf8(std::source_location::current().file_name())).fileName();
}

} // namespace

NativeDashboardStore::NativeDashboardStore(QObject* parent) : QObject(parent) {}

QString NativeDashboardStore::configurationURL() {
    return SharedPaths::configFilePath();
}

QString NativeDashboardStore::configBackupURL() {
    return SharedPaths::sharedToolsFolder() + QLatin1Char('/') + SharedPaths::configBackupFileName();
}

QString NativeDashboardStore::legacyConfigBackupURL() {
    // The backup file under its older name, kept beside the current backup in the shared tools
    // folder.
    return SharedPaths::sharedToolsFolder() + QStringLiteral("/kolvane_backup_gui_config.json.backup.json");
}

QString NativeDashboardStore::nativeDashboardLogURL() {
    return SharedPaths::logsFolder() + QStringLiteral("/native-dashboard.log");
}

// Counter 1 or less adds nothing, and counter 2 adds "_2" before ".json", so two quarantined
// copies made in the same second get different names.
QString NativeDashboardStore::quarantineURL(const QDateTime& time, int counter) {
    // Qt formats the pattern's digits without locale-specific numerals.
    QString name = QStringLiteral("kolvane_backup_gui_config.bad_") +
                   time.toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    if (counter > 1)
        name += QLatin1Char('_') + QString::number(counter);
    return SharedPaths::sharedToolsFolder() + QLatin1Char('/') + name + QStringLiteral(".json");
}

QString NativeDashboardStore::describe(const NativeConfigurationError& error) {
    return error.describe();
}

void NativeDashboardStore::logNativeDashboard(const QString& message) {
    EventLog::appendTo(nativeDashboardLogURL(), message);
}

// Published state ---------------------------------------------------------------------------

void NativeDashboardStore::setLibraries(const QList<NativeProjectLibrary>& libraries) {
    m_libraries = libraries;
    emit librariesChanged();
}

void NativeDashboardStore::setConfigurationMessage(const QString& message) {
    m_configurationMessage = message;
    emit configurationMessageChanged();
}

void NativeDashboardStore::assignActionMessage(const std::optional<NativeDashboardActionMessage>& message) {
    m_actionMessage = message;
    emit actionMessageChanged();
}

void NativeDashboardStore::setFullBackupRunning(bool running) {
    m_isFullBackupRunning = running;
    emit isFullBackupRunningChanged();
}

// Keys are library positions, the same index that isLibraryBackupRunning checks; removing an
// absent index changes nothing but still emits.
void NativeDashboardStore::markLibraryBackupRunning(qint64 index, bool running) {
    if (running)
        m_runningLibraryBackupIDs.insert(index);
    else
        m_runningLibraryBackupIDs.remove(index);
    emit runningLibraryBackupIDsChanged();
}

void NativeDashboardStore::showActionResult(const QString& text, NativeDashboardTone tone,
                                            const std::optional<QString>& technicalDetails) {
    assignActionMessage(NativeDashboardActionMessage(text, tone, technicalDetails));
}

// Activity is true if this store started a backup or if any library reports its own running state.
bool NativeDashboardStore::hasBackupActivity() const {
    if (m_isFullBackupRunning || !m_runningLibraryBackupIDs.isEmpty())
        return true;
    return std::any_of(m_libraries.cbegin(), m_libraries.cend(),
                       [](const NativeProjectLibrary& library) { return library.isBackupRunning(); });
}

bool NativeDashboardStore::hasBackupFailure() const {
    return std::any_of(m_libraries.cbegin(), m_libraries.cend(),
                       [](const NativeProjectLibrary& library) { return library.hasBackupFailure(); });
}

bool NativeDashboardStore::isLibraryBackupRunning(const NativeProjectLibrary& library) const {
    return m_runningLibraryBackupIDs.contains(library.index) || library.isBackupRunning();
}

// Reload ------------------------------------------------------------------------------------

NativeDashboardLoadResult NativeDashboardStore::load(const QString& context) {
    logNativeDashboard(QStringLiteral("Dashboard reload started: context=") + context +
                       QStringLiteral(", config_path=") + configurationURL());

    std::optional<QString> startupNotice;
    NativeConfigurationError error;
    // A failed validation ends the reload before the file is read. Only the damaged-left-in-place
    // case also gets a banner, and it is shown after failedLoad has cleared the list.
    if (!validateConfigurationForStartup(startupNotice, &error, QDateTime::currentDateTime(),
                                         m_timing.reloadLockWait)) {
        const NativeDashboardLoadResult result = failedLoad(context, describe(error));
        if (error.isDamagedLeftInPlace())
            showDamagedLeftInPlace(error);
        return result;
    }
    // The file is read only after validation passes; a read error here also goes through
    // failedLoad.
    const std::optional<QJsonObject> object = readConfigurationObject(configurationURL(), &error);
    if (!object)
        return failedLoad(context, describe(error));

    const NativeDashboardConfiguration configuration(*object);
    QList<NativeProjectLibrary> libraries;
    // Each library's index is its position among the object entries, so the second object entry
    // gets index 1.
    for (qsizetype position = 0; position < configuration.libraries.size(); ++position)
        libraries.append(NativeProjectLibrary(position, configuration.libraries.at(position)));
    setLibraries(libraries);
    // For example, three libraries give "3 Project Libraries ready."
    setConfigurationMessage(libraries.isEmpty() ? noLibrariesMessage
                                                : QString::number(libraries.size()) +
                                                      QStringLiteral(" Project Libraries ready."));
    // The banner is decided after the new library list is published.
    applyBannerRules(startupNotice, configuration.configError);

    NativeDashboardLoadResult result;
    result.libraryCount = libraries.size();
    for (const NativeProjectLibrary& library : libraries)
        result.libraryNames.append(library.name);
    // Shape errors come from the same object but do not stop the load: a file with shape errors
    // still publishes its libraries.
    result.validationErrors = configurationShapeErrors(*object);
    logNativeDashboard(
        QStringLiteral("Dashboard reload result: context=") + context + QStringLiteral(", library_count=") +
        QString::number(result.libraryCount) + QStringLiteral(", library_names=") +
        BoundedText::list(result.libraryNames, QStringLiteral(", "), QStringLiteral("<none>")) +
        QStringLiteral(", validation=") +
        BoundedText::list(result.validationErrors, QStringLiteral("; "), QStringLiteral("valid")) +
        QStringLiteral(", error=<none>"));
    return result;
}

// Clears the list, so a failed reload never leaves the previous libraries showing; the result
// carries only errorDescription, and libraryCount stays 0.
NativeDashboardLoadResult NativeDashboardStore::failedLoad(const QString& context, const QString& errorText) {
    setLibraries({});
    setConfigurationMessage(noLibrariesMessage);
    logNativeDashboard(QStringLiteral("Dashboard reload result: context=") + context +
                       QStringLiteral(", library_count=0, library_names=<none>, validation=<unavailable>, "
                                      "error=") +
                       errorText);
    NativeDashboardLoadResult result;
    result.errorDescription = errorText;
    return result;
}

// Rules are applied in order. A startup notice replaces the banner. Otherwise a config_error only
// clears the banner, because the file already passed validation. Otherwise a leftover recovery
// banner is cleared. Any other banner stays.
void NativeDashboardStore::applyBannerRules(const std::optional<QString>& startupNotice,
                                            const std::optional<QString>& configError) {
    // The logged function name is fixed to load(context), because these calls act on load's
    // behalf.
    static const QString function = QStringLiteral("load(context)");
    if (startupNotice) {
        const QString report = configurationDebugReport(
            QStringLiteral("banner_set_startup_notice"), std::nullopt, std::nullopt,
            QStringLiteral("startup notice returned"), QStringLiteral("banner displayed"));
        setActionMessage(NativeDashboardActionMessage(*startupNotice, NativeDashboardTone::attention, report),
                         QStringLiteral("NativeDashboardStore.load startupNotice"), thisFile(), function,
                         __LINE__);
        return;
    }
    if (configError) {
        logNativeDashboard(
            QStringLiteral("Configuration banner suppressed: stale config_error ignored because "
                           "current config is structurally valid. config_error=") +
            *configError);
        setActionMessage(std::nullopt, QStringLiteral("NativeDashboardStore.load stale config_error"),
                         thisFile(), function, __LINE__);
        return;
    }
    // Matching is by text, so a banner counts as recovery text only while its text equals one of
    // the three notices.
    if (m_actionMessage && (m_actionMessage->text == damagedSettingsNotice() ||
                            m_actionMessage->text == restoredFromBackupNotice() ||
                            m_actionMessage->text == damagedSettingsLeftInPlaceNotice())) {
        logNativeDashboard(
            QStringLiteral("Configuration banner cleared: current config is valid and previous "
                           "actionMessage was recovery text."));
        setActionMessage(std::nullopt,
                         QStringLiteral("NativeDashboardStore.load valid config recovery clear"), thisFile(),
                         function, __LINE__);
    }
}

void NativeDashboardStore::showDamagedLeftInPlace(const NativeConfigurationError& error) {
    // Each detail other than path becomes a capitalized line, so "copy error" shows as "Copy
    // error: …". The path is skipped because the first line already shows the configuration path.
    QStringList details{QStringLiteral("Settings file: ") + configurationURL(),
                        QStringLiteral("Reason: ") + error.localizedDescription()};
    for (const auto& [key, value] : error.details()) {
        if (key != QStringLiteral("path"))
            details.append(key.left(1).toUpper() + key.mid(1) + QStringLiteral(": ") + value);
    }
    setActionMessage(NativeDashboardActionMessage(damagedSettingsLeftInPlaceNotice(),
                                                  NativeDashboardTone::attention,
                                                  details.join(QLatin1Char('\n'))),
                     QStringLiteral("NativeDashboardStore.load damaged settings left in place"), thisFile(),
                     QStringLiteral("load(context)"), __LINE__);
}

// Banner ------------------------------------------------------------------------------------

void NativeDashboardStore::showPlaceholder(const QString& text, NativeDashboardTone tone) {
    setActionMessage(NativeDashboardActionMessage(text, tone),
                     QStringLiteral("NativeDashboardStore.showPlaceholder"), thisFile(),
                     QStringLiteral("showPlaceholder(text, tone)"), __LINE__);
}

// Reduces the source_location to a bare file name, a function name and a line, the same form that
// thisFile() and __LINE__ give the other overload.
void NativeDashboardStore::setActionMessage(const std::optional<NativeDashboardActionMessage>& message,
                                            const QString& source, const std::source_location& location) {
    setActionMessage(message, source, QFileInfo(QString::fromUtf8(location.file_name())).fileName(),
                     QString::fromUtf8(location.function_name()), static_cast<int>(location.line()));
}

void NativeDashboardStore::setActionMessage(const std::optional<NativeDashboardActionMessage>& message,
                                            const QString& source, const QString& fileID,
                                            const QString& function, int line) {
    // The place reads like "source=…, file=NativeDashboardStore.cpp, function=load(context),
    // line=N", identifying which call changed the banner.
    const QString place = QStringLiteral("source=") + source + QStringLiteral(", file=") + fileID +
                          QStringLiteral(", function=") + function + QStringLiteral(", line=") +
                          QString::number(line);
    if (message) {
        logNativeDashboard(QStringLiteral("Dashboard banner set: ") + place + QStringLiteral(", text=") +
                           message->text + QStringLiteral(", tone=") +
                           NativeDashboardTones::logName(message->tone) +
                           QStringLiteral(", has_technical_details=") +
                           (message->technicalDetails ? QStringLiteral("true") : QStringLiteral("false")));
    } else {
        logNativeDashboard(QStringLiteral("Dashboard banner cleared: ") + place);
    }
    // The change is logged before it is published, so the log entry comes before anything that
    // reacts to actionMessageChanged.
    assignActionMessage(message);
}

// The same report text is copied to the clipboard, attached as the banner's technical details and
// written to the dashboard log.
void NativeDashboardStore::copyCurrentConfigDebugReport() {
    const QString report =
        configurationDebugReport(QStringLiteral("developer_export_current_config"), std::nullopt,
                                 std::nullopt, QStringLiteral("not run"), QStringLiteral("none"));
    Pasteboard::setString(report);
    showActionResult(QStringLiteral("Configuration debug report copied."), NativeDashboardTone::info, report);
    logNativeDashboard(report);
}
