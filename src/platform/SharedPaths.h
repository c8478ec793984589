#pragma once

#include <QString>

// Where the application and the backup engine keep their shared files on Linux.
class SharedPaths {
public:
    // $KOLVANE_BACKUP_SHARED_DIR, else $XDG_DATA_HOME/Quenstead (~/.local/share/Quenstead).
    static QString sharedToolsFolder();
    // $KOLVANE_BACKUP_DEFAULT_BACKUP_DIR, else ~/KolvaneBackups.
    static QString defaultBackupLocation();
    // The example destination shown in forms.
    static QString sampleBackupPath() { return QStringLiteral("/media/DR_BACKUPS"); }

    static QString configFileName() { return QStringLiteral("kolvane_backup_gui_config.json"); }
    static QString configFilePath();
    // The last valid copy of the configuration file, beside it.
    static QString configBackupFileName() { return QStringLiteral("config.backup.json"); }
    // Sidecar file that every writer of the configuration file (application and engine) locks.
    static QString configLockFilePath();
    static QString logsFolder();

    // Creates the shared tools folder owner-only (0700) when missing; an existing folder is
    // left as it is. Returns false when it is missing and cannot be created.
    static bool ensureSharedToolsFolder();
    // Creates a folder with its parents; the last component gets `mode` when it is new.
    static bool ensureFolder(const QString& path, int mode = 0755);
    // Makes sure `path` is a real folder for logs: created owner-only (0700) with its parents
    // when missing, tightened to 0700 when ours and open to others. A link or other file in its
    // place is refused and never followed; the refusal is reported once to the system log.
    static bool ensureLogsFolder(const QString& path);
};
