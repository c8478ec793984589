#pragma once

#include "BackgroundWork.h"
#include "NativeAddLibraryDiscoveryLog.h"
#include "NativeDiscoveredProjectLibrary.h"
#include "NativeLibraryFormModel.h"
#include "SetupDetectionModels.h"

#include <QList>

// The add sheet's state: the discovery scan with its found libraries and the manual form whose
// add flow saves a new library. Every step of a scan and an add is written to the discovery log.
class NativeAddProjectLibrarySheetModel : public NativeLibraryFormModel {
    Q_OBJECT
    Q_PROPERTY(QList<NativeDiscoveredProjectLibrary> discoveredLibraries READ discoveredLibraries NOTIFY
                   discoveryChanged)
    Q_PROPERTY(std::optional<QString> selectedDiscoveredLibraryName READ selectedDiscoveredLibraryName NOTIFY
                   discoveryChanged)
    Q_PROPERTY(std::optional<QString> discoveryDefaultBackupDestination READ discoveryDefaultBackupDestination
                   NOTIFY discoveryChanged)
    Q_PROPERTY(std::optional<QString> discoveryTechnicalDetails READ discoveryTechnicalDetails NOTIFY
                   discoveryChanged)
    Q_PROPERTY(bool isDiscoveryTechnicalDetailsExpanded READ isDiscoveryTechnicalDetailsExpanded WRITE
                   setDiscoveryTechnicalDetailsExpanded NOTIFY discoveryTechnicalDetailsExpandedChanged)
    Q_PROPERTY(bool hasRunDiscovery READ hasRunDiscovery NOTIFY discoveryChanged)
    Q_PROPERTY(bool isDiscoveryRunning READ isDiscoveryRunning NOTIFY discoveryChanged)
    Q_PROPERTY(bool didDiscoveryFail READ didDiscoveryFail NOTIFY discoveryChanged)
    Q_PROPERTY(std::optional<QString> saveTechnicalDetails READ saveTechnicalDetails NOTIFY
                   saveTechnicalDetailsChanged)

public:
    static inline const QString successPrefix = QStringLiteral("Project Library added.");

    using Detection = std::function<SetupDetectionReport()>;

    struct DiscoveryOptions {
        // Scan as soon as the sheet is first shown.
        bool autoStartDiscovery = false;
        // One full detection; runs on a worker thread. A new detection service with the default
        // options by default.
        Detection runDetection;
        NativeAddLibraryDiscoveryLog log;
    };

    NativeAddProjectLibrarySheetModel(const Services& services, const DiscoveryOptions& options,
                                      QObject* parent = nullptr);

    bool autoStartDiscovery() const { return m_autoStartDiscovery; }
    QList<NativeDiscoveredProjectLibrary> discoveredLibraries() const { return m_discoveredLibraries; }
    std::optional<QString> selectedDiscoveredLibraryName() const { return m_selectedDiscoveredLibraryName; }
    std::optional<QString> discoveryDefaultBackupDestination() const {
        return m_discoveryDefaultBackupDestination;
    }
    std::optional<QString> discoveryTechnicalDetails() const { return m_discoveryTechnicalDetails; }
    bool isDiscoveryTechnicalDetailsExpanded() const { return m_isDiscoveryTechnicalDetailsExpanded; }
    void setDiscoveryTechnicalDetailsExpanded(bool value);
    bool hasRunDiscovery() const { return m_hasRunDiscovery; }
    bool isDiscoveryRunning() const { return m_isDiscoveryRunning; }
    bool didDiscoveryFail() const { return m_didDiscoveryFail; }
    std::optional<QString> saveTechnicalDetails() const { return m_saveTechnicalDetails; }

    // The banner's details: the last failed save's, only while developer mode is on.
    std::optional<QString> bannerTechnicalDetails() const;
    // The scan's Technical Details disclosure is shown: developer mode and details not blank.
    bool showsDiscoveryTechnicalDetails() const;
    // The scan button: off while a scan runs or a save is in progress.
    bool canStartScan() const { return !m_isDiscoveryRunning && !isSaving(); }

    // One full detection off the main thread; the found libraries replace the list. The summary
    // log line is written even when the sheet has been closed meanwhile.
    QCoro::Task<void> scanForProjectLibraries();
    // The opening task: scans once when the sheet was asked to and has not scanned yet.
    QCoro::Task<void> startRequestedDiscovery();
    // Copies the library's name, and the default backup location into a blank destination.
    void selectDiscoveredLibrary(const NativeDiscoveredProjectLibrary& library);
    // The failure box's "Add Manually": leaves the failure for the nothing-found state.
    void addManually();
    // Validates, starts the engine and adds the library through the store.
    QCoro::Task<void> addProjectLibrary();

    void appendAddLibraryDiscoveryLog(const QString& line) const { m_log.append(line); }

signals:
    void discoveryChanged();
    void discoveryTechnicalDetailsExpandedChanged();
    void saveTechnicalDetailsChanged();

protected:
    void saveStarting() override;
    void validationFailed(ValidationFailure failure, const QString& trimmedName) override;
    SaveJournal saveSubmitted(const NativeProjectLibraryEditValues& values) override;
    void storeRefused(const std::optional<QString>& technicalDetails) override;

private:
    QString selectionText() const;
    void setSaveTechnicalDetails(const std::optional<QString>& value);

    bool m_autoStartDiscovery;
    Detection m_runDetection;
    NativeAddLibraryDiscoveryLog m_log;
    WorkGeneration m_scanGeneration;

    QList<NativeDiscoveredProjectLibrary> m_discoveredLibraries;
    std::optional<QString> m_selectedDiscoveredLibraryName;
    std::optional<QString> m_discoveryDefaultBackupDestination;
    std::optional<QString> m_discoveryTechnicalDetails;
    bool m_isDiscoveryTechnicalDetailsExpanded = false;
    bool m_hasRunDiscovery = false;
    bool m_isDiscoveryRunning = false;
    bool m_didDiscoveryFail = false;
    std::optional<QString> m_saveTechnicalDetails;
};
