#pragma once

#include <QByteArray>
#include <QString>

// Whole-file writes for files that may hold the database password. None of them writes through
// a link: a link in the target's place is replaced (atomic writes) or refused (copyNew). A write
// succeeds only once it is on disk: the file is synced before it is closed or renamed, and its
// folder after the create or rename, so a power cut cannot undo it. A sync that fails fails the
// write; only a file system that cannot sync folders at all is taken as it is.
class PrivateFile {
public:
    // Replaces `path` atomically with `bytes` through a temporary copy beside it (see
    // isTemporaryCopyName) renamed over it. The result is owner-only (0600) whatever mode the file
    // had before, as libpq insists for its password file. On failure returns false and sets
    // `error` when given.
    static bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
    // Whether `name` is the name of a temporary copy that an atomic write of `targetName` makes:
    // ".<targetName>.<12 lowercase hex digits>.tmp", hidden and with a fixed suffix, the form the
    // engine gives its own, so that no copy a user makes by hand is ever taken for one.
    static bool isTemporaryCopyName(const QString& name, const QString& targetName);
    // Copies `source` to `destination` through a temporary file renamed over the target, so a
    // failed copy never leaves the destination missing or half-written. The copy is 0600.
    static bool copyReplacing(const QString& source, const QString& destination, QString* error = nullptr);
    // Copies to `destination` only when nothing is there yet (never replaces); 0600.
    static bool copyNew(const QString& source, const QString& destination, QString* error = nullptr);
    // Writes `bytes` to a new file at `path` only when nothing is there yet (never replaces); 0600.
    static bool createNew(const QString& path, const QByteArray& bytes, QString* error = nullptr);
    // Makes an existing regular file owner-only (0600); false when that failed or `path` is a link.
    static bool restrictToOwner(const QString& path);
    // Writes all of `bytes` to the open descriptor, going on after signals and short writes;
    // false (errno set) on an error.
    static bool writeAll(int fd, const QByteArray& bytes);
};
