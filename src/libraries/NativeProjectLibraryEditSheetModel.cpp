/*
 * Keeps the edit sheet's form state for one existing library. The constructor seeds every field
 * from the library. saveChanges sends the library's index and the name it was loaded with, so the
 * save targets the original entry. A folder chosen in the chooser only sets the validation
 * message.
 */
#include "NativeProjectLibraryEditSheetModel.h"

#include "NativeLibraryFormRules.h"

NativeProjectLibraryEditSheetModel::NativeProjectLibraryEditSheetModel(const NativeProjectLibrary& library,
                                                                       const Services& services,
                                                                       QObject* parent)
    : NativeLibraryFormModel(services, parent), m_library(library) {
    setLibraryName(library.name);
    // The stored placeholder "Not selected" becomes an empty field instead of a path.
    setBackupDestination(
        library.backupDestination == QStringLiteral("Not selected") ? QString() : library.backupDestination);
    setAutomationEnabled(library.isAutomationEnabled);
    // The stored interval in seconds is mapped onto one of the frequency choices.
    setFrequency(NativeBackupFrequencies::from(library.intervalSeconds));
    setBackupTime(library.backupTime);
}

QCoro::Task<void> NativeProjectLibraryEditSheetModel::saveChanges() {
    // The header name from m_library is used, not the edited name field.
    return runSave({m_library.index, m_library.name, successPrefix});
}

void NativeProjectLibraryEditSheetModel::folderChosen(const QString& path) {
    setValidationMessage(NativeLibraryFormRules::backupDestinationAttentionMessage(
        NativeLibraryFormRules::chosenFolderPrefix, path));
}
