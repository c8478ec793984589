#pragma once

#include <QByteArray>
#include <QString>

// Whole-file writes for files that may hold the database password.
class PrivateFile {
public:
    // Replaces `path` atomically with `bytes`. A new file is owner-only (0600); an existing
    // file keeps its permissions. On failure returns false and sets `error` when given.
    static bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
    // Copies `source` to `destination` through a temporary file renamed over the target, so a
    // failed copy never leaves the destination missing or half-written. The copy is 0600.
    static bool copyReplacing(const QString& source, const QString& destination, QString* error = nullptr);
    // Copies to `destination` only when nothing is there yet (never replaces); 0600.
    static bool copyNew(const QString& source, const QString& destination, QString* error = nullptr);
};
