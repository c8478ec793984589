#include "PrivateFile.h"

#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

bool readWhole(const QString& path, QByteArray* bytes, QString* error) {
    QFile file(path);
    QString openError;
    if (!RegularFile::openForReading(file, &openError)) {
        setError(error, openError);
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

// Opens a new temporary copy for `path` beside it, 0600 and exclusive, so that nothing planted
// under the name is reused; -1 (errno set) when that failed.
int openTemporaryCopy(const QString& path, QByteArray* temporary) {
    const QFileInfo target(path);
    const QByteArray prefix =
        QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName());
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray token =
            QByteArray::number(QRandomGenerator::system()->generate64() & 0xffffffffffffULL, 16)
                .rightJustified(12, '0');
        *temporary = prefix + '.' + token + ".tmp";
        const int fd =
            ::open(temporary->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

QString syncFailure(const QString& what, int code) {
    return what + QStringLiteral(" could not be synced to disk: ") + systemError(code);
}

// 0 once the folder holding `path` is on disk, so that a create or rename in it survives a power
// cut; else the errno. A file system that cannot sync a folder at all has nothing more to keep.
int syncFolderOf(const QByteArray& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int code = ::fsync(fd) == 0 || errno == EINVAL || errno == EOPNOTSUPP ? 0 : errno;
    ::close(fd);
    return code;
}

// Writes, syncs and closes a file made by this writer; on failure removes it and returns false.
bool finishNewFile(int fd, const QByteArray& path, const QByteArray& bytes, QString* error) {
    QString failure;
    // Made owner-only whatever the process's umask left: the file may hold the password.
    if (::fchmod(fd, 0600) != 0 || !PrivateFile::writeAll(fd, bytes))
        failure = systemError(errno);
    else if (::fsync(fd) != 0)
        failure = syncFailure(QStringLiteral("The file"), errno);
    if (::close(fd) != 0 && failure.isEmpty())
        failure = systemError(errno);
    if (failure.isEmpty())
        return true;
    ::unlink(path.constData());
    setError(error, failure);
    return false;
}

} // namespace

bool PrivateFile::isTemporaryCopyName(const QString& name, const QString& targetName) {
    const QString prefix = QLatin1Char('.') + targetName + QLatin1Char('.');
    const QString suffix = QStringLiteral(".tmp");
    if (name.size() != prefix.size() + 12 + suffix.size() || !name.startsWith(prefix) ||
        !name.endsWith(suffix))
        return false;
    const QStringView token = QStringView(name).mid(prefix.size(), 12);
    return std::all_of(token.begin(), token.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

bool PrivateFile::writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    QByteArray temporary;
    const int fd = openTemporaryCopy(path, &temporary);
    if (fd < 0) {
        setError(error, systemError(errno));
        return false;
    }
    if (!finishNewFile(fd, temporary, bytes, error))
        return false;
    // rename() replaces whatever has the target's name, a link included, and never writes
    // through it to the link's target.
    const QByteArray target = QFile::encodeName(path);
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        setError(error, systemError(code));
        return false;
    }
    // Until the folder is synced the rename itself can be undone by a power cut.
    if (const int code = syncFolderOf(target)) {
        setError(error, syncFailure(QStringLiteral("The folder"), code));
        return false;
    }
    return true;
}

bool PrivateFile::restrictToOwner(const QString& path) {
    // Through a descriptor opened without following a link: a link's target is not ours to change.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool restricted = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return restricted;
}

bool PrivateFile::copyReplacing(const QString& source, const QString& destination, QString* error) {
    QByteArray bytes;
    return readWhole(source, &bytes, error) && writeAtomically(destination, bytes, error);
}

bool PrivateFile::copyNew(const QString& source, const QString& destination, QString* error) {
    QByteArray bytes;
    return readWhole(source, &bytes, error) && createNew(destination, bytes, error);
}

bool PrivateFile::createNew(const QString& path, const QByteArray& bytes, QString* error) {
    // O_EXCL: an existing file, or a link planted in its place, is never opened.
    const QByteArray target = QFile::encodeName(path);
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        setError(error, systemError(errno));
        return false;
    }
    if (!finishNewFile(fd, target, bytes, error))
        return false;
    // A copy kept aside must be on disk, name included, before anything relies on it.
    if (const int code = syncFolderOf(target)) {
        ::unlink(target.constData());
        setError(error, syncFailure(QStringLiteral("The folder"), code));
        return false;
    }
    return true;
}

bool PrivateFile::writeAll(int fd, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        written += n;
    }
    return true;
}
