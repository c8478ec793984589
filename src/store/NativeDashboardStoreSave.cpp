// Saving a project library: the engine's "save" action, then proof that it took effect in the
// configuration file and in the reloaded dashboard. The only store action that throws.
#include "NativeDashboardStore.h"

#include "BoundedText.h"
#include "NativeDashboardStoreError.h"
#include "NativeEngineRequest.h"

#include <QPointer>

namespace {

// Spells a boolean as true or false for the log lines and the failure details.
QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Everything one save has gathered by the moment it fails; it becomes the technical details.
struct SaveTrail {
    NativeProjectLibraryEditValues values;
    QUrl endpoint;
    QString payload;
    NativeEngineResponse response;
    // Configuration snapshots from before the request and after the engine's answer;
    // containsLibrary and libraryCount on them drive the checks after the save.
    NativeConfigurationSnapshot before;
    NativeConfigurationSnapshot after;
    // Size of the store's library list before the request, shown next to the size after in the
    // details.
    qint64 dashboardCountBefore = 0;
    qint64 dashboardCountAfter = 0;
    std::optional<NativeDashboardLoadResult> loadResult;
    bool destinationNeedsAttention = false;
};

// Turns every trail value into one line per item, in a fixed order, so each failure gives the same
// layout however far the save got. The response body is shortened through summary to 500.
QString projectLibrarySaveTechnicalDetails(const QString& failureReason, const SaveTrail& trail) {
    const NativeProjectLibraryEditValues& values = trail.values;
    const QString none = QStringLiteral("<none>");
    const std::optional<NativeDashboardLoadResult>& loaded = trail.loadResult;
    return QStringList{
        QStringLiteral("Failure: ") + failureReason,
        QStringLiteral("Endpoint: ") + trail.endpoint.toString(QUrl::FullyEncoded),
        QStringLiteral("Method: POST"),
        QStringLiteral("Request payload: ") + trail.payload,
        QStringLiteral("Selected Project Library: ") + values.name,
        QStringLiteral("Backup Destination: ") + values.backupDestination,
        QStringLiteral("Schedule: interval_seconds=") + QString::number(values.intervalSeconds) +
            QStringLiteral(", backup_time=") + values.backupTime + QStringLiteral(", enabled=") +
            flag(values.isAutomationEnabled),
        QStringLiteral("HTTP status: ") + QString::number(trail.response.loggedStatus()),
        QStringLiteral("Final URL: ") + trail.response.finalURLText(),
        QStringLiteral("Response body: ") + NativeDashboardStore::summary(trail.response.text, 500),
        QStringLiteral("Config before save: ") + trail.before.logSummary(),
        QStringLiteral("Config after save: ") + trail.after.logSummary(),
        QStringLiteral("Raw config after save: ") +
            trail.after.rawContent.value_or(QStringLiteral("<unavailable>")),
        QStringLiteral("Dashboard count before refresh: ") + QString::number(trail.dashboardCountBefore),
        QStringLiteral("Dashboard count after refresh: ") + QString::number(trail.dashboardCountAfter),
        QStringLiteral("Dashboard reload function called: yes"),
        QStringLiteral("Dashboard reload parsed library count: ") +
            (loaded ? QString::number(loaded->libraryCount) : QStringLiteral("<not run>")),
        QStringLiteral("Dashboard reload parsed library names: ") +
            (loaded ? BoundedText::list(loaded->libraryNames, QStringLiteral(", "), none) : none),
        QStringLiteral("Validation failure reason: ") +
            (loaded ? BoundedText::list(loaded->validationErrors, QStringLiteral("; "), none) : none),
        QStringLiteral("Dashboard reload error: ") +
            (loaded ? loaded->errorDescription.value_or(none) : none),
        QStringLiteral("Destination access needs attention: ") +
            (trail.destinationNeedsAttention ? QStringLiteral("yes") : QStringLiteral("no")),
        QStringLiteral("Reload blocked by Folder Access validation: no"),
        QStringLiteral("Native log: ") + NativeDashboardStore::nativeDashboardLogURL(),
    }
        .join(QLatin1Char('\n'));
}

// Pairs the user-facing message with details built from the trail as it stands at the throw.
NativeDashboardStoreError saveFailure(const QString& userMessage, const QString& failureReason,
                                      const SaveTrail& trail) {
    return NativeDashboardStoreError::messageWithDetails(
        userMessage, projectLibrarySaveTechnicalDetails(failureReason, trail));
}

} // namespace

// Each failure is thrown as a NativeDashboardStoreError, and success ends with the success message
// shown. Checks run in this order: engine running, index still naming the edited library, the
// engine's answer, the file after the save, then the reloaded dashboard.
QCoro::Task<void> NativeDashboardStore::saveProjectLibrary(NativeProjectLibraryEditValues values, QUrl webURL,
                                                           EngineState engineState, QString successMessage) {
    if (!engineState.isRunning())
        throw NativeDashboardStoreError::message(engineNotRunningMessage());

    // The store may be destroyed while the request is awaited; the guarded pointer lets the code
    // tell after resuming, before it touches any member.
    QPointer<NativeDashboardStore> self(this);
    // An edit carries the index of its entry; an add carries none.
    const bool adding = !values.index;
    // The context names the stage in the debug report and is passed to load.
    const QString context =
        adding ? QStringLiteral("after_add_library_save") : QStringLiteral("after_edit_library_save");
    const QString notSaved = QStringLiteral("Project Library could not be saved. Please try again.");
    SaveTrail trail;
    trail.values = values;
    trail.endpoint = NativeEngineRequest::endpoint(webURL, QStringLiteral("save"));
    // Taken before the request so the file can be compared after it; the add check below relies on
    // its library count.
    trail.before = configurationSnapshot();
    trail.dashboardCountBefore = m_libraries.size();
    trail.payload = values.formBodyString();

    // The index comes from the list the sheet was opened on; a removal elsewhere since then would
    // make it name another library, whose entry the engine would then overwrite. Only the name
    // the sheet loaded can tell: the store's own list may have been refreshed in the meantime.
    if (!adding) {
        const std::optional<QString> expected = values.originalName;
        // A missing original name also refuses the save, since nothing can then confirm the entry.
        if (!expected || currentLibraryName(*values.index) != expected) {
            logNativeDashboard(QStringLiteral("Project Library save refused: index=") +
                               QString::number(*values.index) + QStringLiteral(" no longer names ") +
                               expected.value_or(QStringLiteral("<unknown>")) +
                               QStringLiteral(" in the Shared Configuration."));
            trail.after = configurationSnapshot();
            trail.destinationNeedsAttention =
                NativeProjectLibrary::backupDestinationNeedsAttention(values.backupDestination);
            // The dashboard is reloaded even on refusal, so the store's list catches up with the
            // file that changed under the sheet.
            trail.loadResult = load(context);
            trail.dashboardCountAfter = m_libraries.size();
            throw saveFailure(
                notSaved,
                QStringLiteral("Shared Configuration entry at index ") + QString::number(*values.index) +
                    QStringLiteral(" no longer holds the edited Project Library; nothing was sent."),
                trail);
        }
    }

    logNativeDashboard(QStringLiteral("Project Library save request: action=") +
                       (adding ? QStringLiteral("add") : QStringLiteral("edit")) +
                       QStringLiteral(", endpoint=") + trail.endpoint.toString(QUrl::FullyEncoded) +
                       QStringLiteral(", method=POST, selected_library=") + values.name +
                       QStringLiteral(", backup_destination=") + values.backupDestination +
                       QStringLiteral(", interval_seconds=") + QString::number(values.intervalSeconds) +
                       QStringLiteral(", backup_time=") + values.backupTime + QStringLiteral(", enabled=") +
                       flag(values.isAutomationEnabled) + QStringLiteral(", payload=") + trail.payload +
                       QStringLiteral(", config_before={") + trail.before.logSummary() + QStringLiteral("}"));

    // The form body is posted with the save timeout from m_timing.
    trail.response =
        co_await NativeEngineRequest::post(trail.endpoint, values.formBody(), m_timing.saveTimeout);
    // When the store is gone after resuming, only a plain message is thrown, and no member is
    // used.
    if (!self)
        throw NativeDashboardStoreError::message(notSaved);
    // A transport failure is thrown with its own error text and no technical details.
    if (trail.response.isTransportFailure())
        throw NativeDashboardStoreError::message(*trail.response.transportError);

    logNativeDashboard(QStringLiteral("Project Library save response: status=") +
                       QString::number(trail.response.loggedStatus()) + QStringLiteral(", finalURL=") +
                       trail.response.finalURLText() + QStringLiteral(", body=") +
                       summary(trail.response.text, 500));

    // Records the file after the request for the failure details. It does not reload the
    // dashboard, so dashboardCountAfter still holds the size of the list from before the reload.
    const auto takeAfterSnapshot = [&] {
        trail.after = configurationSnapshot();
        trail.destinationNeedsAttention =
            NativeProjectLibrary::backupDestinationNeedsAttention(values.backupDestination);
        trail.dashboardCountAfter = m_libraries.size();
    };
    // The refused status is checked before the redirect, so an error status takes precedence over
    // any error in the final URL.
    if (trail.response.hasRefusedStatus()) {
        takeAfterSnapshot();
        throw saveFailure(
            QStringLiteral("Changes could not be saved. Please try again."),
            QStringLiteral("Backend returned HTTP ") + QString::number(*trail.response.statusCode), trail);
    }
    // The engine can report a failure by redirecting to a URL that carries an error value; that
    // text is shown to the user too.
    if (const std::optional<QString> error =
            redirectValue(QStringLiteral("error"), trail.response.finalURL)) {
        takeAfterSnapshot();
        throw saveFailure(QStringLiteral("Changes could not be saved: ") + *error,
                          QStringLiteral("Backend redirected with error: ") + *error, trail);
    }

    takeAfterSnapshot();
    logNativeDashboard(QStringLiteral("Project Library save config after save: ") + trail.after.logSummary());
    logNativeDashboard(QStringLiteral("Project Library save raw config after save: ") +
                       trail.after.rawContent.value_or(QStringLiteral("<unavailable>")));
    // The after snapshot's validation errors replace the computed ones, while the parse result is
    // left to the report's own reading of the file.
    logNativeDashboard(configurationDebugReport(context, trail.after.validationErrors, std::nullopt,
                                                QStringLiteral("not run after save"),
                                                QStringLiteral("none after save")));
    logNativeDashboard(QStringLiteral("Project Library save destination access: backup_destination=") +
                       values.backupDestination + QStringLiteral(", needs_attention=") +
                       flag(trail.destinationNeedsAttention) +
                       QStringLiteral(", reload_blocked_by_folder_access=false"));

    // Proof in the file: the saved name must be there after the request, whatever the engine
    // answered.
    if (!trail.after.containsLibrary(values.name))
        throw saveFailure(
            notSaved,
            QStringLiteral("Shared Configuration does not contain the saved Project Library after /save."),
            trail);
    // For an add of a new name, the count must grow: 3 libraries before and 3 after fails even
    // though the name appears. A name already present before the save skips this test.
    if (adding && !trail.before.containsLibrary(values.name) &&
        trail.before.libraryCount >= trail.after.libraryCount)
        throw saveFailure(
            QStringLiteral("Project Library could not be added. Please try again."),
            QStringLiteral("Shared Configuration library count did not increase after Add Library."), trail);

    // The reload runs only once the file checks pass; its result and the new list size go into the
    // trail for any later failure.
    trail.loadResult = load(context);
    trail.dashboardCountAfter = m_libraries.size();
    const NativeDashboardLoadResult& loaded = *trail.loadResult;
    logNativeDashboard(
        QStringLiteral("Project Library save dashboard refresh: called=true, before_count=") +
        QString::number(trail.dashboardCountBefore) + QStringLiteral(", after_count=") +
        QString::number(trail.dashboardCountAfter) + QStringLiteral(", parsed_library_count=") +
        QString::number(loaded.libraryCount) + QStringLiteral(", parsed_library_names=") +
        BoundedText::list(loaded.libraryNames, QStringLiteral(", "), QStringLiteral("<none>")) +
        QStringLiteral(", validation=") +
        BoundedText::list(loaded.validationErrors, QStringLiteral("; "), QStringLiteral("valid")) +
        QStringLiteral(", load_error=") + loaded.errorDescription.value_or(QStringLiteral("<none>")) +
        QStringLiteral(", destination_access_attention=") + flag(trail.destinationNeedsAttention) +
        QStringLiteral(", reload_blocked_by_folder_access=false"));

    const QString refreshFailed = QStringLiteral(
        "Project Library was saved, but the dashboard could not refresh. Use Refresh and try again.");
    // By this point the file holds the library, so both failures tell the user that it was saved
    // and only the refresh failed.
    if (loaded.errorDescription)
        throw saveFailure(refreshFailed, QStringLiteral("Dashboard reload failed after /save."), trail);
    // Checked against the store's own list after the reload, by exact name.
    const bool listed =
        std::any_of(m_libraries.cbegin(), m_libraries.cend(),
                    [&values](const NativeProjectLibrary& library) { return library.name == values.name; });
    if (!listed)
        throw saveFailure(refreshFailed,
                          QStringLiteral("Dashboard refresh did not include the saved Project Library."),
                          trail);

    // Reached only when every check above has passed.
    showActionResult(successMessage, NativeDashboardTone::success);
}
