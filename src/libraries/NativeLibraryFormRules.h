#pragma once

#include <QString>

#include <optional>

// The rules that the add and edit sheets apply to a library's settings: the backup time text,
// the destination judgement and the fixed messages of the save sequence.
namespace NativeLibraryFormRules {

inline const QString nameRequiredMessage = QStringLiteral("Project Library is required.");
inline const QString destinationRequiredMessage = QStringLiteral("Backup Destination is required.");
inline const QString backupTimeFormatMessage =
    QStringLiteral("Backup Time must use 24-hour format, for example 02:00.");
inline const QString engineStartingMessage = QStringLiteral("Backup service is starting.");
inline const QString folderAccessSentence = QStringLiteral(" Folder Access needs attention.");
inline const QString destinationSentence = QStringLiteral(" Backup Destination needs attention.");
inline const QString chosenFolderPrefix = QStringLiteral("Backup Destination selected.");

// "HH:mm" from a typed time such as "2:5", " 07:30\n" or "+7:05"; none for anything that is not
// exactly an hour 0-23 and a minute 0-59. Empty pieces between colons are ignored.
std::optional<QString> normalizedBackupTime(const QString& text);

// None when backups can be written to `path` (a writable folder, or a missing one inside a
// writable folder); otherwise `successPrefix` followed by the sentence that names the problem.
// Reads the file system as the current user and changes nothing.
std::optional<QString> backupDestinationAttentionMessage(const QString& successPrefix, const QString& path);

// Trimmed of white space and line breaks at both ends.
QString trimmed(const QString& text);

} // namespace NativeLibraryFormRules
