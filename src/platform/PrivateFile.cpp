#include "PrivateFile.h"

#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>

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

} // namespace

bool PrivateFile::writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    // The temporary file is named "<target>.XXXXXX" beside the target; mkstemp makes it 0600
    // with O_EXCL, so the password is never readable by others and nothing planted is reused.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        setError(error, systemError(errno));
        return false;
    }
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeCode = errno;
    if (::close(fd) != 0 || !written) {
        const int code = written ? errno : writeCode;
        ::unlink(temporary.constData());
        setError(error, systemError(code));
        return false;
    }
    // rename() replaces whatever has the target's name, a link included, and never writes
    // through it to the link's target.
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        setError(error, systemError(code));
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
    if (!readWhole(source, &bytes, error))
        return false;
    // O_EXCL: an existing file, or a link planted in its place, is never opened.
    const QByteArray target = QFile::encodeName(destination);
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        setError(error, systemError(errno));
        return false;
    }
    // Made owner-only whatever the process's umask left.
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes);
    const int code = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(target.constData());
        setError(error, systemError(written ? errno : code));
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
