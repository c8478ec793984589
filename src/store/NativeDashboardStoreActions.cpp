// The store's engine actions that report through the banner: the per-library backup with its
// completion wait, the full backup and the removal; and the helpers all four actions share.
#include "NativeDashboardStore.h"

#include "BoundedText.h"
#include "NativeDashboardConfiguration.h"
#include "NativeDashboardStoreError.h"
#include "NativeEngineRequest.h"
#include "SharedPaths.h"

#include <QCoroTimer>
#include <QPointer>

namespace {

// Passed to every reload an action triggers, so the reload's log lines name the dashboard as their
// caller.
const QString dashboardContext = QStringLiteral("dashboard");
// The only body the full backup posts; it is also repeated in its log line and in both forms of
// technical details, so they show exactly what was sent.
const QString fullBackupPayload = QStringLiteral("lang=en");

QString urlText(const QUrl& url) {
    return url.isValid() ? url.toString(QUrl::FullyEncoded) : QStringLiteral("<none>");
}

QString valueOr(const std::optional<QString>& value, const QString& fallback) {
    return value.value_or(fallback);
}

// Accepted by the success rule: no refused status and no error item in the final URL.
bool isAccepted(const NativeEngineResponse& response) {
    // The success rule shared by the per-library backup and the removal. A final URL ending in
    // "?error=x" is refused, while one ending in "?error=" counts as accepted, because
    // redirectValue gives none for a blank value.
    return !response.isTransportFailure() && !response.hasRefusedStatus() &&
           !NativeDashboardStore::redirectValue(QStringLiteral("error"), response.finalURL);
}

} // namespace

// Shared helpers ----------------------------------------------------------------------------

QString NativeDashboardStore::engineNotRunningMessage() {
    return QStringLiteral(
        "Backup service could not be started. Please try again or open the Legacy Dashboard.");
}

std::optional<QString> NativeDashboardStore::redirectValue(const QString& name,
                                                           const std::optional<QUrl>& url) {
    // No URL, an invalid URL or a URL without a query all give none before any parsing.
    if (!url || !url->isValid() || !url->hasQuery())
        return std::nullopt;
    // The query is split in its encoded form, so an encoded "&" or "=" inside a value stays as %26
    // or %3D and does not split items; each part is decoded only after the split.
    const QString query = url->query(QUrl::FullyEncoded);
    for (const QString& item : query.split(QLatin1Char('&'))) {
        // Without "=", indexOf gives -1 and left(-1) returns the whole item, so the whole item
        // becomes the name.
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString itemName = QUrl::fromPercentEncoding(item.left(equals).toUtf8());
        if (itemName != name)
            continue;
        // Only the first item with a matching name counts: "error&error=x" gives none for "error"
        // and never reaches the later item.
        if (equals < 0)
            return std::nullopt;
        // Percent-decoding only: a "+" in a URL query is a plus, not a blank.
        const QString value = QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8()).trimmed();
        // A blank value also ends the search with none. Example: "message=Saved%20ok&error=" gives
        // "Saved ok" for "message" and none for "error".
        if (value.isEmpty())
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

QString NativeDashboardStore::summary(const QString& text, int limit) {
    return BoundedText::summary(text, limit);
}

QString NativeDashboardStore::fullBackupTechnicalDetails(
    const QUrl& endpointURL, const QString& requestPayload, std::optional<int> statusCode,
    const std::optional<QUrl>& finalURL, const std::optional<QString>& backendError,
    const std::optional<QString>& backendMessage, const QString& responseText) {
    const QString none = QStringLiteral("<none>");
    return QStringList{
        QStringLiteral("Endpoint: ") + urlText(endpointURL),
        QStringLiteral("Method: POST"),
        QStringLiteral("Request payload: ") + requestPayload,
        QStringLiteral("HTTP status: ") + (statusCode ? QString::number(*statusCode) : none),
        QStringLiteral("Final URL: ") + (finalURL ? urlText(*finalURL) : none),
        QStringLiteral("Backend error: ") + valueOr(backendError, none),
        QStringLiteral("Backend message: ") + valueOr(backendMessage, none),
        QStringLiteral(
            "Backend behavior: /backup-all backs up all configured Project Libraries sequentially via "
            "pg_dump."),
        QStringLiteral(
            "Comparison: /backup starts one per-library backup via pg_dump for the selected Project "
            "Library."),
        QStringLiteral("Response body: ") + summary(responseText, 500),
        QStringLiteral("Native log: ") + nativeDashboardLogURL(),
        QStringLiteral("Engine log: ") + SharedPaths::logsFolder() + QStringLiteral("/logs-YYYY_MM.log"),
    }
        .join(QLatin1Char('\n'));
}

// Reads the file afresh instead of using m_libraries, so it reflects changes made since the last
// reload; a read failure gives none without any detail.
std::optional<QString> NativeDashboardStore::currentLibraryName(qint64 index) {
    const std::optional<QJsonObject> object = readConfigurationObject(configurationURL());
    if (!object)
        return std::nullopt;
    const NativeDashboardConfiguration configuration(*object);
    // A negative index or one past the end gives none, so a shrunk list cannot lead to an
    // out-of-range access.
    if (index < 0 || index >= configuration.libraries.size())
        return std::nullopt;
    return NativeProjectLibrary(index, configuration.libraries.at(index)).name;
}

// Per-library backup ------------------------------------------------------------------------

QCoro::Task<bool> NativeDashboardStore::backupNow(NativeProjectLibrary library, QUrl webURL,
                                                  EngineState engineState) {
    // Checked before the engine state, so a repeated click reports the running backup rather than
    // a stopped engine.
    if (isLibraryBackupRunning(library)) {
        showActionResult(QStringLiteral("Backup is already running for ") + library.name + QLatin1Char('.'),
                         NativeDashboardTone::info);
        co_return false;
    }
    if (!engineState.isRunning()) {
        showActionResult(engineNotRunningMessage(), NativeDashboardTone::attention);
        co_return false;
    }

    // The store may be destroyed while the request is awaited; after resuming, `self` is checked
    // before any member is touched.
    QPointer<NativeDashboardStore> self(this);
    const qint64 index = library.index;
    // The library is marked as running before the request, so a second click during the wait hits
    // the guard above.
    markLibraryBackupRunning(index, true);
    showActionResult(QStringLiteral("Backup is running for ") + library.name + QLatin1Char('.'),
                     NativeDashboardTone::info);

    const QUrl endpoint = NativeEngineRequest::endpoint(webURL, QStringLiteral("backup"));
    // For index 3 the body is "index=3&confirmed=1".
    const QString payload =
        QStringLiteral("index=") + QString::number(index) + QStringLiteral("&confirmed=1");
    logNativeDashboard(QStringLiteral("Project Library Backup request: endpoint=") + urlText(endpoint) +
                       QStringLiteral(", method=POST, payload=") + payload);
    const NativeEngineResponse response =
        co_await NativeEngineRequest::post(endpoint, payload.toUtf8(), m_timing.backupTimeout);
    if (!self)
        co_return false;

    // A transport failure has no status or body, so no response line is logged for it; it still
    // fails the check below.
    if (!response.isTransportFailure()) {
        logNativeDashboard(QStringLiteral("Project Library Backup response: status=") +
                           QString::number(response.loggedStatus()) + QStringLiteral(", finalURL=") +
                           response.finalURLText() + QStringLiteral(", body=") + summary(response.text, 500));
    }
    // The running mark is cleared before the reload, so the published set no longer lists the
    // library when the list refreshes.
    if (!isAccepted(response)) {
        markLibraryBackupRunning(index, false);
        showActionResult(
            QStringLiteral("Backup could not be started. Open the Legacy Dashboard for details."),
            NativeDashboardTone::attention);
        load(dashboardContext);
        co_return false;
    }

    showActionResult(QStringLiteral("Backup started for ") + library.name + QLatin1Char('.'),
                     NativeDashboardTone::info);
    // Reloads before waiting, and the backup's result is whatever the completion wait returns.
    load(dashboardContext);
    co_return co_await waitForLibraryBackupCompletion(index, library.name);
}

QCoro::Task<bool> NativeDashboardStore::waitForLibraryBackupCompletion(qint64 index, QString fallbackName) {
    QPointer<NativeDashboardStore> self(this);
    // Timing is copied once, so a setTiming call during the wait does not change this loop's
    // limits.
    const Timing timing = m_timing;
    // Each poll sleeps first. With the defaults of 180 polls at 1000 ms, the wait gives up after
    // about three minutes plus the time the reloads take.
    for (int poll = 1; poll <= timing.maximumPolls; ++poll) {
        co_await QCoro::sleepFor(timing.pollInterval);
        if (!self)
            co_return false;
        // Every poll reloads from the file, and the library is then looked up by index, not by
        // name.
        load(dashboardContext);

        const auto found =
            std::find_if(m_libraries.cbegin(), m_libraries.cend(),
                         [index](const NativeProjectLibrary& item) { return item.index == index; });
        // If the index is gone from the reloaded list, the wait ends with a failure instead of
        // polling on.
        if (found == m_libraries.cend()) {
            markLibraryBackupRunning(index, false);
            showActionResult(QStringLiteral("Project Library is no longer tracked."),
                             NativeDashboardTone::attention);
            co_return false;
        }
        const NativeProjectLibrary library = *found;
        // While the library is still running, the mark stays set and the next poll follows.
        if (library.isBackupRunning())
            continue;

        // The mark is cleared before either banner, so the dashboard's state and the banner change
        // together.
        markLibraryBackupRunning(index, false);
        if (library.hasBackupFailure()) {
            showActionResult(
                QStringLiteral("Backup needs attention for ") + library.name +
                    QStringLiteral(". Open Technical Details or the Legacy Dashboard for details."),
                NativeDashboardTone::attention);
            co_return false;
        }
        showActionResult(QStringLiteral("Backup completed for ") + library.name + QLatin1Char('.'),
                         NativeDashboardTone::success);
        co_return true;
    }

    // After the last poll the backup may still be going. The mark is cleared anyway so the action
    // is offered again, and the banner uses the name passed in because no current entry was found.
    markLibraryBackupRunning(index, false);
    load(dashboardContext);
    showActionResult(QStringLiteral("Backup is still running for ") + fallbackName +
                         QStringLiteral(". Refresh to update the status."),
                     NativeDashboardTone::info);
    co_return false;
}

// Full backup -------------------------------------------------------------------------------

QCoro::Task<bool> NativeDashboardStore::fullBackupNow(QUrl webURL, EngineState engineState) {
    if (m_isFullBackupRunning) {
        showActionResult(QStringLiteral("Full Backup is already running."), NativeDashboardTone::info);
        co_return false;
    }
    if (!engineState.isRunning()) {
        showActionResult(engineNotRunningMessage(), NativeDashboardTone::attention);
        co_return false;
    }

    QPointer<NativeDashboardStore> self(this);
    // The running flag is raised before the request and cleared right after the response, before
    // the response is judged, so no outcome leaves it set.
    setFullBackupRunning(true);
    showActionResult(QStringLiteral("Full Backup is running."), NativeDashboardTone::info);
    const QUrl endpoint = NativeEngineRequest::endpoint(webURL, QStringLiteral("backup-all"));
    logNativeDashboard(QStringLiteral("Full Backup request: endpoint=") + urlText(endpoint) +
                       QStringLiteral(", method=POST, payload=") + fullBackupPayload);
    const NativeEngineResponse response =
        co_await NativeEngineRequest::post(endpoint, fullBackupPayload.toUtf8(), m_timing.fullBackupTimeout);
    if (!self)
        co_return false;
    setFullBackupRunning(false);
    const bool completed = finishFullBackup(endpoint, response);
    load(dashboardContext);
    co_return completed;
}

bool NativeDashboardStore::finishFullBackup(const QUrl& endpoint, const NativeEngineResponse& response) {
    // A transport failure gets shorter details, with no status, final URL or body, since none came
    // back.
    if (response.isTransportFailure()) {
        const QString description = *response.transportError;
        logNativeDashboard(QStringLiteral("Full Backup request failed: ") + description);
        const QString details =
            QStringList{QStringLiteral("Endpoint: ") + urlText(endpoint), QStringLiteral("Method: POST"),
                        QStringLiteral("Request payload: ") + fullBackupPayload,
                        QStringLiteral("Error: ") + description}
                .join(QLatin1Char('\n'));
        showActionResult(QStringLiteral("Full Backup could not be started: ") + description,
                         NativeDashboardTone::attention, details);
        return false;
    }

    // Both the backend error and the backend message are read from the final URL's query, and both
    // end up in the details.
    const std::optional<QString> backendError = redirectValue(QStringLiteral("error"), response.finalURL);
    const std::optional<QString> backendMessage = redirectValue(QStringLiteral("message"), response.finalURL);
    const QString details =
        fullBackupTechnicalDetails(endpoint, fullBackupPayload, response.statusCode, response.finalURL,
                                   backendError, backendMessage, response.text);
    logNativeDashboard(QStringLiteral("Full Backup response: status=") +
                       QString::number(response.loggedStatus()) + QStringLiteral(", finalURL=") +
                       response.finalURLText() + QStringLiteral(", backendError=") +
                       valueOr(backendError, QStringLiteral("<none>")) + QStringLiteral(", backendMessage=") +
                       valueOr(backendMessage, QStringLiteral("<none>")) + QStringLiteral(", body=") +
                       summary(response.text, 500));

    // A refused status is judged before an error redirect, so a response with both reports "could
    // not be started" rather than "failed".
    if (response.hasRefusedStatus()) {
        const NativeDashboardStoreError error = NativeDashboardStoreError::messageWithDetails(
            QStringLiteral("Full Backup could not be started."), details);
        logNativeDashboard(QStringLiteral("Full Backup request failed: ") + error.errorDescription());
        showActionResult(error.errorDescription(), NativeDashboardTone::attention, error.technicalDetails());
        return false;
    }
    // Example: a final URL with "?error=disk%20full" shows "Full Backup failed: disk full".
    if (backendError) {
        logNativeDashboard(QStringLiteral("Full Backup result: error redirect detected."));
        showActionResult(QStringLiteral("Full Backup failed: ") + *backendError,
                         NativeDashboardTone::attention, details);
        return false;
    }
    // Success needs no transport failure, no refused status and no error item; a message item does
    // not change the outcome.
    logNativeDashboard(QStringLiteral("Full Backup result: success."));
    showActionResult(QStringLiteral("Full Backup completed."), NativeDashboardTone::success, details);
    return true;
}

// Removal -----------------------------------------------------------------------------------

QCoro::Task<void> NativeDashboardStore::removeProjectLibrary(NativeProjectLibrary library, QUrl webURL,
                                                             EngineState engineState) {
    // Unlike the backups, the removal has no running guard; the engine state is the only check
    // before the name check below.
    if (!engineState.isRunning()) {
        showActionResult(engineNotRunningMessage(), NativeDashboardTone::attention);
        co_return;
    }
    const QString failure =
        QStringLiteral("Project Library could not be removed. Open the Legacy Dashboard for "
                       "details.");
    // The index comes from the last reload; a removal elsewhere since then would make it name
    // another library, which the engine would then delete.
    if (currentLibraryName(library.index) != library.name) {
        // An unreadable file or an index past the end gives none, which never equals a name, so
        // those cases are refused as well.
        logNativeDashboard(QStringLiteral("Project Library removal refused: index=") +
                           QString::number(library.index) + QStringLiteral(" no longer names ") +
                           library.name + QStringLiteral(" in the Shared Configuration."));
        showActionResult(failure, NativeDashboardTone::attention);
        load(dashboardContext);
        co_return;
    }

    QPointer<NativeDashboardStore> self(this);
    const QUrl endpoint = NativeEngineRequest::endpoint(webURL, QStringLiteral("delete"));
    // For index 2 the body is "index=2&confirmed=1&lang=en".
    const QByteArray body = QByteArrayLiteral("index=") + QByteArray::number(library.index) +
                            QByteArrayLiteral("&confirmed=1&lang=en");
    const NativeEngineResponse response =
        co_await NativeEngineRequest::post(endpoint, body, m_timing.removeTimeout);
    if (!self)
        co_return;
    // Uses the same acceptance rule as the per-library backup; on success the banner also notes
    // that existing backup files were kept.
    if (isAccepted(response))
        showActionResult(QStringLiteral("Project Library removed. Existing backup files were not deleted."),
                         NativeDashboardTone::success);
    else
        showActionResult(failure, NativeDashboardTone::attention);
    // The list is reloaded whatever the outcome, so it shows the file as it now is.
    load(dashboardContext);
}
