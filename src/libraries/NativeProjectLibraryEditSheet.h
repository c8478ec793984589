#pragma once

#include "NativeLibrarySheet.h"
#include "NativeProjectLibraryEditSheetModel.h"

// The sheet that changes one configured library's settings. Present it with open(); it deletes
// itself when closed and closes itself after a successful save.
class NativeProjectLibraryEditSheet : public NativeLibrarySheet {
    Q_OBJECT

public:
    NativeProjectLibraryEditSheet(const NativeProjectLibrary& library, PythonService* pythonService,
                                  NativeDashboardStore* dashboardStore, QWidget* parent = nullptr);
    // Tests and screenshots: any folder chooser, engine limit.
    NativeProjectLibraryEditSheet(const NativeProjectLibrary& library,
                                  const NativeLibraryFormModel::Services& services,
                                  QWidget* parent = nullptr);

    NativeProjectLibraryEditSheetModel* model() const { return m_model; }

protected:
    void startSave() override;

private:
    NativeProjectLibraryEditSheetModel* m_model;
};
