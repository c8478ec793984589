/*
 * Builds the sheet that edits one configured library. Each constructor creates an edit model,
 * which the base sheet takes as its child, and passes the title, the button texts and a height of
 * 690 to the base. It then fills the base's header and form in display order: the library name,
 * then the name, destination, schedule, notifications and advanced sections. When the base asks
 * for a save, startSave hands the work to the model; the base reacts to the model's saving state
 * and closes the sheet.
 */
#include "NativeProjectLibraryEditSheet.h"

#include "Contrast.h"
#include "Fonts.h"
#include "KitLabel.h"
#include "NativeLibraryFormSections.h"
#include "NativeLibrarySheetPalette.h"
#include "RoundedPanel.h"

namespace Palette = NativeLibrarySheetPalette;
using namespace NativeLibraryFormSections;

NativeProjectLibraryEditSheet::NativeProjectLibraryEditSheet(const NativeProjectLibrary& library,
                                                             PythonService* pythonService,
                                                             NativeDashboardStore* dashboardStore,
                                                             QWidget* parent)
    : NativeProjectLibraryEditSheet(
          library, NativeLibraryFormModel::Services::of(pythonService, dashboardStore), parent) {}

// The static_cast below holds because the base was given the NativeProjectLibraryEditSheetModel
// created on the line above.
NativeProjectLibraryEditSheet::NativeProjectLibraryEditSheet(const NativeProjectLibrary& library,
                                                             const NativeLibraryFormModel::Services& services,
                                                             QWidget* parent)
    : NativeLibrarySheet(new NativeProjectLibraryEditSheetModel(library, services),
                         {tr("Edit Project Library"),
                          tr("Configure backup settings for this Project Library."), tr("Save Changes"),
                          tr("Saving...")},
                         690, parent),
      m_model(static_cast<NativeProjectLibraryEditSheetModel*>(formModel())) {
    setObjectName(QStringLiteral("projectLibraryEditSheet"));
    // Once closed, the sheet deletes itself, so a caller must not keep its pointer past closing.
    setAttribute(Qt::WA_DeleteOnClose);

    // The accent as deep as the sheet's background needs for the name to read.
    KitLabel* name = text(library.name, Fonts::system(13, QFont::Bold),
                          Contrast::readableOnSurface(Palette::accentColor(), Palette::backgroundColor()), 1);
    name->setObjectName(QStringLiteral("sheetLibraryName"));
    // A long name keeps both its start and its end, with the middle elided.
    name->setElideMode(Qt::ElideMiddle);
    addHeaderLine(name);

    // The name field is bound to the model, which the constructor seeded with the library's
    // current name.
    addSection(nameSection(m_model, QStringLiteral("Project Library"),
                           tr("Use the existing Project Library identifier.")));
    addSection(destinationSection(m_model, this));
    addSection(scheduleSection(m_model));
    // This section takes only texts and no model, so the sheet edits no notification settings of
    // its own.
    addSection(
        notificationsSection(tr("Email alerts are configured globally from the dashboard."),
                             tr("This Project Library uses the current global notification settings.")));
    // The advanced section shows fixed text only and binds nothing to the model.
    KitLabel* advanced = text(tr("Existing backup files are not changed when saving these settings."),
                              Fonts::system(12, QFont::Medium), Palette::secondaryTextColor());
    advanced->setObjectName(QStringLiteral("advancedText"));
    RoundedPanel* advancedSection = section(QStringLiteral("Advanced"), advanced);
    advancedSection->setObjectName(QStringLiteral("advancedSection"));
    addSection(advancedSection);
}

// The model's task is not awaited here; the base sheet follows the save's outcome through the
// model.
void NativeProjectLibraryEditSheet::startSave() {
    m_model->saveChanges();
}
