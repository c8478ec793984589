#pragma once

#include "NativeAddProjectLibrarySheetModel.h"
#include "NativeLibrarySheet.h"

#include <functional>

class NativeAddLibraryDiscoverySection;

// The sheet that adds a Project Library, found by a discovery scan or typed in. Present it with
// open(); it deletes itself when closed and closes itself after a successful add. With
// `scanImmediately` it scans once as soon as it is first shown.
class NativeAddProjectLibrarySheet : public NativeLibrarySheet {
    Q_OBJECT

public:
    NativeAddProjectLibrarySheet(PythonService* pythonService, NativeDashboardStore* dashboardStore,
                                 std::function<void()> openLegacyDashboard, bool scanImmediately,
                                 QWidget* parent = nullptr);
    // Tests and screenshots: any folder chooser, engine limit, detection and log.
    NativeAddProjectLibrarySheet(const NativeLibraryFormModel::Services& services,
                                 const NativeAddProjectLibrarySheetModel::DiscoveryOptions& discovery,
                                 std::function<void()> openLegacyDashboard, QWidget* parent = nullptr);

    NativeAddProjectLibrarySheetModel* model() const { return m_model; }
    NativeAddLibraryDiscoverySection* discoverySection() const { return m_discovery; }

protected:
    void startSave() override;
    std::optional<QString> bannerTechnicalDetails() const override;
    void showEvent(QShowEvent* event) override;

private:
    NativeAddProjectLibrarySheetModel* m_model;
    NativeAddLibraryDiscoverySection* m_discovery;
    std::function<void()> m_openLegacyDashboard;
    bool m_wasShown = false;
};
