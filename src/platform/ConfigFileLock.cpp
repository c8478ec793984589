#include "ConfigFileLock.h"

#include "SharedPaths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reasonFor(int code) {
    switch (code) {
    case ELOOP:
        return QStringLiteral("it is a symbolic link");
    case EISDIR:
        return QStringLiteral("it is a folder");
    default:
        return QString::fromLocal8Bit(std::strerror(code));
    }
}

} // namespace

ConfigFileLock::ConfigFileLock() : ConfigFileLock(SharedPaths::configLockFilePath()) {}

void ConfigFileLock::open(const QString& lockFilePath) {
    m_path = lockFilePath;
    const QByteArray path = QFile::encodeName(lockFilePath);
    // Without following a link and without blocking: a FIFO in its place must not hang the opener.
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (m_fd < 0) {
        m_reason = reasonFor(errno);
        return;
    }
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) {
        fail(errno);
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        m_reason = S_ISFIFO(info.st_mode) ? QStringLiteral("it is a FIFO, not a regular file")
                                          : QStringLiteral("it is not a regular file");
    }
}

void ConfigFileLock::fail(int code) {
    m_reason = reasonFor(code);
    ::close(m_fd);
    m_fd = -1;
}

ConfigFileLock::ConfigFileLock(const QString& lockFilePath, std::chrono::milliseconds maximumWait) {
    open(lockFilePath);
    if (m_fd < 0)
        return;
    // flock has no time-out of its own: poll without blocking until the deadline.
    const QDeadlineTimer deadline(maximumWait);
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        const bool busy = code == EWOULDBLOCK || code == EINTR;
        if (!busy) {
            fail(code);
            return;
        }
        if (deadline.hasExpired()) {
            m_timedOut = true;
            fail(code);
            m_reason = QStringLiteral("another writer held it for longer than %1 ms").arg(maximumWait.count());
            return;
        }
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(10, deadline.remainingTime() + 1)));
    }
}

ConfigFileLock::ConfigFileLock(const QString& lockFilePath) {
    open(lockFilePath);
    if (m_fd < 0)
        return;
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            fail(errno);
            return;
        }
    }
}

ConfigFileLock::~ConfigFileLock() {
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}

QString ConfigFileLock::failure() const {
    if (isLocked())
        return {};
    return QStringLiteral("The configuration lock file ") + m_path + QStringLiteral(" could not be used: ") +
           m_reason + QLatin1Char('.');
}
