/*
 * Holds a library form's fields with change-only setters and runs the shared save flow. runSave
 * validates the name, destination and time, hands the values to the subclass through
 * saveSubmitted, makes sure the engine runs, then saves through the dashboard store. Subclass
 * hooks are called at the start, on each validation failure and on a store refusal. The journal
 * callbacks run even if the model is destroyed during the awaits, while state changes and the
 * saved signal happen only while it still exists.
 */
#include "NativeLibraryFormModel.h"

#include "NativeDashboardStore.h"
#include "NativeDashboardStoreError.h"
#include "NativeLibraryFormRules.h"
#include "PythonService.h"

#include <exception>

using namespace NativeLibraryFormRules;

// An empty folder chooser in the services falls back to FolderChooser::choose.
NativeLibraryFormModel::NativeLibraryFormModel(const Services& services, QObject* parent)
    : QObject(parent), m_pythonService(services.pythonService), m_dashboardStore(services.dashboardStore),
      m_chooseFolder(services.chooseFolder ? services.chooseFolder : FolderChoice(&FolderChooser::choose)),
      m_engineStartLimitSeconds(services.engineStartLimitSeconds) {}

void NativeLibraryFormModel::setLibraryName(const QString& value) {
    if (m_libraryName == value)
        return;
    m_libraryName = value;
    emit libraryNameChanged();
}

void NativeLibraryFormModel::setBackupDestination(const QString& value) {
    if (m_backupDestination == value)
        return;
    m_backupDestination = value;
    emit backupDestinationChanged();
}

void NativeLibraryFormModel::setAutomationEnabled(bool value) {
    if (m_isAutomationEnabled == value)
        return;
    m_isAutomationEnabled = value;
    emit isAutomationEnabledChanged();
}

void NativeLibraryFormModel::setFrequency(NativeBackupFrequency value) {
    if (m_frequency == value)
        return;
    m_frequency = value;
    emit frequencyChanged();
}

void NativeLibraryFormModel::setBackupTime(const QString& value) {
    if (m_backupTime == value)
        return;
    m_backupTime = value;
    emit backupTimeChanged();
}

void NativeLibraryFormModel::setValidationMessage(const std::optional<QString>& value) {
    if (m_validationMessage == value)
        return;
    m_validationMessage = value;
    emit validationMessageChanged();
}

void NativeLibraryFormModel::setSaving(bool value) {
    if (m_isSaving == value)
        return;
    m_isSaving = value;
    emit isSavingChanged();
}

// The chooser starts at the current destination. Its callback may arrive after the model is gone,
// so it checks self, and a cancelled or empty choice leaves the field unchanged.
void NativeLibraryFormModel::chooseBackupDestination(QWidget* parent) {
    FolderChooser::Request request;
    request.title = QStringLiteral("Choose Backup Destination");
    request.prompt = QStringLiteral("Choose Folder");
    request.startFolder = m_backupDestination;
    request.canCreateFolders = true;
    QPointer<NativeLibraryFormModel> self(this);
    m_chooseFolder(parent, request, [self](std::optional<QString> folder) {
        if (!self || !folder || folder->isEmpty())
            return;
        self->setBackupDestination(*folder);
        // folderChosen runs after the field is set, so it sees the new destination.
        self->folderChosen(*folder);
    });
}

QCoro::Task<void> NativeLibraryFormModel::runSave(SaveRequest request) {
    // A second save while one is running is ignored, not queued.
    if (m_isSaving)
        co_return;
    QPointer<NativeLibraryFormModel> self(this);
    setValidationMessage(std::nullopt);
    saveStarting();

    // The checks run in the order name, destination, time, so only the first failure is reported;
    // for example, a blank name with a bad time reports only the name.
    const QString name = trimmed(m_libraryName);
    if (name.isEmpty()) {
        setValidationMessage(nameRequiredMessage);
        validationFailed(ValidationFailure::missingName, name);
        co_return;
    }
    const QString destination = trimmed(m_backupDestination);
    if (destination.isEmpty()) {
        setValidationMessage(destinationRequiredMessage);
        validationFailed(ValidationFailure::missingDestination, name);
        co_return;
    }
    // The success text is built from the trimmed destination before the time check; an attention
    // message replaces the plain prefix when there is one.
    const QString successMessage =
        backupDestinationAttentionMessage(request.successPrefix, destination).value_or(request.successPrefix);
    const std::optional<QString> time = normalizedBackupTime(m_backupTime);
    if (!time) {
        setValidationMessage(backupTimeFormatMessage);
        validationFailed(ValidationFailure::backupTime, name);
        co_return;
    }

    NativeProjectLibraryEditValues values;
    values.index = request.index;
    values.originalName = request.originalName;
    values.name = name;
    values.backupDestination = destination;
    values.intervalSeconds = NativeBackupFrequencies::intervalSeconds(m_frequency);
    values.backupTime = *time;
    values.isAutomationEnabled = m_isAutomationEnabled;
    // Called only after all three checks have passed.
    const SaveJournal journal = saveSubmitted(values);

    setSaving(true);
    const QPointer<PythonService> engine = m_pythonService;
    const QPointer<NativeDashboardStore> store = m_dashboardStore;
    // The starting message appears only when the engine is missing or not yet running; a failure
    // message replaces it, and otherwise it stays until the next save clears it.
    if (!engine || !engine->state().isRunning())
        setValidationMessage(engineStartingMessage);

    std::optional<QString> failure;
    std::optional<QString> technicalDetails;
    bool storeFailed = false;
    QUrl webURL;
    try {
        // A missing engine is reported as a startup failure, through the same catch as a real one.
        if (!engine)
            throw PythonService::StartupError::startupFailed();
        webURL = co_await engine->ensureEngineRunning(m_engineStartLimitSeconds);
    } catch (const PythonService::StartupError& error) {
        failure = error.errorDescription();
    } catch (const std::exception&) {
        // Any other exception gets the generic user message, not its own text.
        failure = PythonService::userMessage();
    }
    if (!failure) {
        // The store receives the engine state read after the start; with no engine it gets the
        // stopped state.
        const EngineState state = engine ? engine->state() : EngineState::stopped();
        // storeFailed is set before the store call and cleared only after it succeeds, so a store
        // failure, including a missing store, is told apart from an engine failure.
        storeFailed = true;
        try {
            if (!store)
                throw NativeDashboardStoreError::message(
                    QStringLiteral("Changes could not be saved. Please try again."));
            co_await store->saveProjectLibrary(values, webURL, state, successMessage);
            storeFailed = false;
        } catch (const NativeDashboardStoreError& error) {
            failure = error.errorDescription();
            technicalDetails = error.technicalDetails();
        }
    }

    // On failure the journal is written whether or not the model still exists, but the saving
    // flag, the refusal hook and the message are touched only while it does.
    if (failure) {
        if (self) {
            setSaving(false);
            if (storeFailed)
                storeRefused(technicalDetails);
            setValidationMessage(failure);
        }
        if (journal.failed)
            journal.failed(*failure);
        co_return;
    }
    // The success journal is written before the self check, so an add is still logged when the
    // sheet has closed meanwhile.
    if (journal.succeeded)
        journal.succeeded();
    if (!self)
        co_return;
    setSaving(false);
    emit saved(successMessage);
}
