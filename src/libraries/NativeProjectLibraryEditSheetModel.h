#pragma once

#include "NativeLibraryFormModel.h"
#include "NativeProjectLibrary.h"

// The edit sheet's state: one configured library's settings, changed and saved under its index.
class NativeProjectLibraryEditSheetModel : public NativeLibraryFormModel {
    Q_OBJECT

public:
    static inline const QString successPrefix = QStringLiteral("Project Library settings saved.");

    // Starts from the library's current values; a destination of "Not selected" opens empty.
    NativeProjectLibraryEditSheetModel(const NativeProjectLibrary& library, const Services& services,
                                       QObject* parent = nullptr);

    // The library as the sheet opened it; its name stays in the header while the field changes.
    const NativeProjectLibrary& library() const { return m_library; }

    // The save sequence with the library's index and the name it was loaded with.
    QCoro::Task<void> saveChanges();

protected:
    void folderChosen(const QString& path) override;

private:
    NativeProjectLibrary m_library;
};
