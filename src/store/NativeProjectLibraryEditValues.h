#pragma once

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
};
