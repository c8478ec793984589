#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What the add and edit sheets submit to the store's save; `index` is absent when adding.
struct NativeProjectLibraryEditValues {
    std::optional<qint64> index;
    QString name;
    QString backupDestination;
    qint64 intervalSeconds = 86400;
    QString backupTime;
    bool isAutomationEnabled = true;
    // When editing, required: the library's name as the sheet loaded it. The save goes ahead only
    // while the entry at `index` still has this name, so that an index made stale by a removal
    // elsewhere never edits another library. An edit without it is refused, nothing is sent.
    std::optional<QString> originalName;

    // The form body of the engine's "save" action: index (editing only), dbname, backup_dir,
    // interval_seconds, backup_time, enabled, lang=en, each name and value percent-encoded so
    // that "+", "&", "=" and "%" arrive unchanged.
    QByteArray formBody() const;
    QString formBodyString() const;
};
