#pragma once

#include "NativeBackupFile.h"
#include "NativeDashboardTone.h"
#include "NativeProjectLibrary.h"

#include <QString>

// Display rules that only the library card reads, beside the models they read.
namespace NativeProjectLibraryCardRules {

// "Automation ON" or "Automation OFF".
QString automationLabel(const NativeProjectLibrary& library);
NativeDashboardTone automationTone(const NativeProjectLibrary& library);
// The average duration when known, else the last one, else "Not available".
QString estimatedDurationDisplay(const NativeProjectLibrary& library);
QString backupCountDisplay(const NativeProjectLibrary& library);

} // namespace NativeProjectLibraryCardRules

// Display rules that only the backup file row reads.
namespace NativeBackupFileRowRules {

// "Needs Attention" when the file name says "error" or "failed" in any case, else "Available".
QString statusLabel(const NativeBackupFile& backup);
bool hasErrorAnalysis(const NativeBackupFile& backup);
NativeDashboardTone statusTone(const NativeBackupFile& backup);
QString path(const NativeBackupFile& backup);
// Asked afresh on every call: the file may have gone since the history was read.
bool fileExists(const NativeBackupFile& backup);

} // namespace NativeBackupFileRowRules
