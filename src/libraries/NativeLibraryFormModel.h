#pragma once

#include "FolderChooser.h"
#include "NativeBackupFrequency.h"
#include "NativeDashboardStore.h"
#include "NativeProjectLibraryEditValues.h"
#include "PythonService.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The state and save sequence that the add and edit sheets share: the form's fields, the one
// banner text, the busy flag, the folder chooser and the validate, start the engine, save
// through the store sequence. Lives on the main thread; holds no widgets.
class NativeLibraryFormModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString libraryName READ libraryName WRITE setLibraryName NOTIFY libraryNameChanged)
    Q_PROPERTY(QString backupDestination READ backupDestination WRITE setBackupDestination NOTIFY
                   backupDestinationChanged)
    Q_PROPERTY(bool isAutomationEnabled READ isAutomationEnabled WRITE setAutomationEnabled NOTIFY
                   isAutomationEnabledChanged)
    Q_PROPERTY(NativeBackupFrequency frequency READ frequency WRITE setFrequency NOTIFY frequencyChanged)
    Q_PROPERTY(QString backupTime READ backupTime WRITE setBackupTime NOTIFY backupTimeChanged)
    Q_PROPERTY(
        std::optional<QString> validationMessage READ validationMessage NOTIFY validationMessageChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)

public:
    using FolderChoice = std::function<void(QWidget* parent, const FolderChooser::Request& request,
                                            FolderChooser::Completion done)>;

    // What a sheet is given by whoever presents it.
    struct Services {
        PythonService* pythonService = nullptr;
        NativeDashboardStore* dashboardStore = nullptr;
        // Shows the folder chooser; Qt's dialog (or the test answer of FolderChooser) by default.
        FolderChoice chooseFolder;
        // How long a save waits for the engine to answer.
        double engineStartLimitSeconds = 15.0;

        // The presenter's engine host and store with the product's chooser and limit.
        static Services of(PythonService* pythonService, NativeDashboardStore* dashboardStore) {
            Services services;
            services.pythonService = pythonService;
            services.dashboardStore = dashboardStore;
            return services;
        }
    };

    QString libraryName() const { return m_libraryName; }
    void setLibraryName(const QString& value);
    QString backupDestination() const { return m_backupDestination; }
    void setBackupDestination(const QString& value);
    bool isAutomationEnabled() const { return m_isAutomationEnabled; }
    void setAutomationEnabled(bool value);
    NativeBackupFrequency frequency() const { return m_frequency; }
    void setFrequency(NativeBackupFrequency value);
    QString backupTime() const { return m_backupTime; }
    void setBackupTime(const QString& value);
    std::optional<QString> validationMessage() const { return m_validationMessage; }
    bool isSaving() const { return m_isSaving; }

    PythonService* pythonService() const { return m_pythonService; }
    NativeDashboardStore* dashboardStore() const { return m_dashboardStore; }

    // Shows the folder chooser ("Choose Backup Destination", "Choose Folder") over `parent`; a
    // chosen folder becomes the destination. Cancelling changes nothing.
    void chooseBackupDestination(QWidget* parent = nullptr);

signals:
    void libraryNameChanged();
    void backupDestinationChanged();
    void isAutomationEnabledChanged();
    void frequencyChanged();
    void backupTimeChanged();
    void validationMessageChanged();
    void isSavingChanged();
    // The save went through; the sheet closes. `successMessage` is what the store showed on the
    // dashboard.
    void saved(const QString& successMessage);

protected:
    enum class ValidationFailure { missingName, missingDestination, backupTime };

    // What a save writes down beyond the sheet's own state; each step is optional. The
    // functions run even when the sheet is gone by the time the save ends.
    struct SaveJournal {
        std::function<void()> succeeded;
        std::function<void(const QString& errorDescription)> failed;
    };

    struct SaveRequest {
        std::optional<qint64> index;
        std::optional<QString> originalName;
        QString successPrefix;
    };

    NativeLibraryFormModel(const Services& services, QObject* parent);

    void setValidationMessage(const std::optional<QString>& value);
    void setSaving(bool value);

    // The save sequence: validate in the order name, destination, time; start the engine;
    // save through the store; close on success, or show the error and keep every field.
    QCoro::Task<void> runSave(SaveRequest request);

    // Hooks of the sequence for the add sheet's journal and technical details.
    virtual void saveStarting() {}
    virtual void validationFailed(ValidationFailure, const QString& trimmedName) { Q_UNUSED(trimmedName) }
    virtual SaveJournal saveSubmitted(const NativeProjectLibraryEditValues&) { return {}; }
    virtual void storeRefused(const std::optional<QString>& technicalDetails) { Q_UNUSED(technicalDetails) }
    virtual void folderChosen(const QString& path) { Q_UNUSED(path) }

private:
    QPointer<PythonService> m_pythonService;
    QPointer<NativeDashboardStore> m_dashboardStore;
    FolderChoice m_chooseFolder;
    double m_engineStartLimitSeconds;

    QString m_libraryName;
    QString m_backupDestination;
    bool m_isAutomationEnabled = true;
    NativeBackupFrequency m_frequency = NativeBackupFrequency::daily;
    QString m_backupTime = QStringLiteral("02:00");
    std::optional<QString> m_validationMessage;
    bool m_isSaving = false;
};
