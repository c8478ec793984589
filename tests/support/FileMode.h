#pragma once

#include <QFile>
#include <QString>
#include <sys/stat.h>

// The permission bits of a path as the system stores them (0600, 0700, ...); -1 when missing.
inline int fileMode(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}
