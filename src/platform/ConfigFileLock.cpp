#include "ConfigFileLock.h"

#include "SharedPaths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

ConfigFileLock::ConfigFileLock() : ConfigFileLock(SharedPaths::configLockFilePath()) {}

int ConfigFileLock::open(const QString& lockFilePath) {
    const QByteArray path = QFile::encodeName(lockFilePath);
    return ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

ConfigFileLock::ConfigFileLock(const QString& lockFilePath, std::chrono::milliseconds maximumWait) {
    m_fd = open(lockFilePath);
    if (m_fd < 0)
        return;
    // flock has no time-out of its own: poll without blocking until the deadline.
    const QDeadlineTimer deadline(maximumWait);
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        const bool busy = code == EWOULDBLOCK || code == EINTR;
        if (!busy || deadline.hasExpired()) {
            m_timedOut = busy;
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(10, deadline.remainingTime() + 1)));
    }
}

ConfigFileLock::ConfigFileLock(const QString& lockFilePath) {
    m_fd = open(lockFilePath);
    if (m_fd < 0)
        return;
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(m_fd);
            m_fd = -1;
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
