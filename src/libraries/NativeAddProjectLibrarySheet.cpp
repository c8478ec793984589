/*
 * Builds the add sheet: the generic library sheet is given a new add model, its title texts and a
 * width of 700, and the constructor stacks the found-libraries section above the manual name,
 * destination, schedule and notification sections. The model's discovery and save-details signals,
 * and the app-wide developer-mode notification, keep the banner, the found list and the Tab order
 * current. Saving goes through startSave to the model's add flow. The requested scan starts on the
 * first show only, so a sheet shown again later does not scan again.
 */
#include "NativeAddProjectLibrarySheet.h"

#include "NativeAddLibraryDiscoverySection.h"
#include "NativeLibraryFormSections.h"
#include "NotificationCenter.h"
#include "RoundedPanel.h"
#include "SharedNames.h"

#include <QPointer>

using namespace NativeLibraryFormSections;

namespace {

// Wraps the public constructor's flag into options; the detection is left empty, so the model
// falls back to its default full detection, and the log stays default-constructed.
NativeAddProjectLibrarySheetModel::DiscoveryOptions discoveryOf(bool scanImmediately) {
    NativeAddProjectLibrarySheetModel::DiscoveryOptions options;
    options.autoStartDiscovery = scanImmediately;
    return options;
}

} // namespace

NativeAddProjectLibrarySheet::NativeAddProjectLibrarySheet(PythonService* pythonService,
                                                           NativeDashboardStore* dashboardStore,
                                                           std::function<void()> openLegacyDashboard,
                                                           bool scanImmediately, QWidget* parent)
    : NativeAddProjectLibrarySheet(NativeLibraryFormModel::Services::of(pythonService, dashboardStore),
                                   discoveryOf(scanImmediately), std::move(openLegacyDashboard), parent) {}

// The model is created here and handed to the base sheet; m_model reads that same object back
// through formModel(), downcast so the add-only members can be reached.
NativeAddProjectLibrarySheet::NativeAddProjectLibrarySheet(
    const NativeLibraryFormModel::Services& services,
    const NativeAddProjectLibrarySheetModel::DiscoveryOptions& discovery,
    std::function<void()> openLegacyDashboard, QWidget* parent)
    : NativeLibrarySheet(new NativeAddProjectLibrarySheetModel(services, discovery),
                         {tr("Add Project Library"),
                          tr("Add a Project Library to automatic backup tracking."),
                          tr("Add Project Library"), tr("Adding...")},
                         700, parent),
      m_model(static_cast<NativeAddProjectLibrarySheetModel*>(formModel())),
      m_openLegacyDashboard(std::move(openLegacyDashboard)) {
    setObjectName(QStringLiteral("addProjectLibrarySheet"));
    // The sheet is deleted when closed, so anything that runs after closing must not rely on its
    // members; the legacy-dashboard link below copies what it needs first.
    setAttribute(Qt::WA_DeleteOnClose);

    // "Open Legacy Dashboard": the sheet closes first, then the dashboard's callback runs.
    m_discovery = new NativeAddLibraryDiscoverySection(m_model, [this] {
        // While a save runs the link does nothing, so the sheet cannot be closed under an add in
        // progress.
        if (m_model->isSaving())
            return;
        // The callback is copied to a local before reject(), so calling it does not depend on the
        // sheet's member after the sheet has closed.
        const std::function<void()> open = m_openLegacyDashboard;
        reject();
        if (open)
            open();
    });
    RoundedPanel* found = section(QStringLiteral("Found Project Libraries"), m_discovery);
    found->setObjectName(QStringLiteral("foundLibrariesSection"));
    addSection(found);
    addSection(nameSection(m_model, QStringLiteral("Add Manually"),
                           tr("Enter the Project Library identifier you want to protect.")));
    addSection(destinationSection(m_model, this, tr("Choose a Backup Destination.")));
    addSection(scheduleSection(m_model));
    addSection(notificationsSection(
        tr("Email alerts use the current global setting."),
        tr("Per-library email alert settings are not available in the native dashboard yet.")));

    // Rows made by a scan take their place in the Tab order, before the manual form.
    connect(m_model, &NativeAddProjectLibrarySheetModel::discoveryChanged, this,
            &NativeAddProjectLibrarySheet::orderFocusChain);

    // The banner's details follow developer mode, which may change while the sheet is open.
    connect(m_model, &NativeAddProjectLibrarySheetModel::saveTechnicalDetailsChanged, this,
            &NativeAddProjectLibrarySheet::refreshBanner);
    // Developer mode decides both the banner's details and whether the found list shows its
    // technical details, so a change redraws the banner, refreshes the discovery section and
    // reorders focus over any rows it remade.
    connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this,
            [this](const QString& name) {
                if (name == NotificationName::setupDeveloperModeDidChange) {
                    refreshBanner();
                    m_discovery->refresh();
                    orderFocusChain();
                }
            });
}

// The model's add task is started here and not awaited; its progress and result reach the sheet
// through the model's own signals.
void NativeAddProjectLibrarySheet::startSave() {
    m_model->addProjectLibrary();
}

std::optional<QString> NativeAddProjectLibrarySheet::bannerTechnicalDetails() const {
    return m_model->bannerTechnicalDetails();
}

// The base handles the show first; m_wasShown limits the discovery request to the first show, and
// the model itself also skips the scan if one already ran or none was requested.
void NativeAddProjectLibrarySheet::showEvent(QShowEvent* event) {
    NativeLibrarySheet::showEvent(event);
    if (m_wasShown)
        return;
    m_wasShown = true;
    m_model->startRequestedDiscovery();
}
