/*
 * Takes an exclusive flock on a lock file and holds it until the object is destroyed. Construction
 * runs lock(), which opens the path without following links, checks that it is a regular file and
 * locks it, either blocking or polling until a deadline. It then checks that the path still names
 * the locked file and retries when it does not. Any failure closes the descriptor and stores a
 * phrase in m_reason, so isLocked() reads only m_fd and failure() builds its message from the path
 * and that phrase.
 */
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

// Turns the open's errno into the phrase that failure() puts after the path; because of
// O_NOFOLLOW, a link reports ELOOP.
QString openFailure(int code) {
    switch (code) {
    case ELOOP:
        return QStringLiteral("is a symbolic link");
    case EISDIR:
        return QStringLiteral("is a folder");
    case ENXIO:
        return QStringLiteral("is not a regular file");
    default:
        return QStringLiteral("could not be opened: ") + QString::fromLocal8Bit(std::strerror(code));
    }
}

} // namespace

ConfigFileLock::ConfigFileLock() : ConfigFileLock(SharedPaths::configLockFilePath()) {}

ConfigFileLock::ConfigFileLock(const QString& lockFilePath) : m_path(lockFilePath) {
    lock(std::nullopt);
}

ConfigFileLock::ConfigFileLock(const QString& lockFilePath, std::chrono::milliseconds maximumWait)
    : m_path(lockFilePath) {
    lock(maximumWait);
}

ConfigFileLock::~ConfigFileLock() {
    release();
}

void ConfigFileLock::lock(std::optional<std::chrono::milliseconds> maximumWait) {
    // One deadline covers every retry, so a 200 ms wait is not renewed when a replaced file forces
    // another attempt.
    const QDeadlineTimer deadline =
        maximumWait ? QDeadlineTimer(*maximumWait) : QDeadlineTimer(QDeadlineTimer::Forever);
    // A lock taken on a file that was replaced meanwhile excludes no one: it is taken again on
    // the file now at the path, as the engine does.
    while (open() && flock(deadline, maximumWait)) {
        if (isCurrent())
            return;
        release();
    }
}

bool ConfigFileLock::open() {
    const QByteArray path = QFile::encodeName(m_path);
    // Without following a link and without blocking: a FIFO in its place must not hang the opener.
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (m_fd < 0) {
        m_reason = openFailure(errno);
        return false;
    }
    struct stat info {};
    // When fstat itself fails, the zero-initialised info shows no FIFO, so the reason reads "is
    // not a regular file".
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        m_reason = S_ISFIFO(info.st_mode) ? QStringLiteral("is a FIFO, not a regular file")
                                          : QStringLiteral("is not a regular file");
        release();
        return false;
    }
    return true;
}

bool ConfigFileLock::flock(const QDeadlineTimer& deadline, std::optional<std::chrono::milliseconds> maximumWait) {
    // flock has no time-out of its own: a bounded wait polls without blocking until the deadline.
    const int operation = maximumWait ? LOCK_EX | LOCK_NB : LOCK_EX;
    // With a bounded wait, each call returns EWOULDBLOCK at once while another holder has the
    // lock; a zero wait therefore times out after one attempt.
    while (::flock(m_fd, operation) != 0) {
        const int code = errno;
        if (code == EINTR)
            continue;
        if (code != EWOULDBLOCK) {
            m_reason = QStringLiteral("could not be locked: ") + QString::fromLocal8Bit(std::strerror(code));
            release();
            return false;
        }
        if (deadline.hasExpired()) {
            m_timedOut = true;
            m_reason = QStringLiteral("was held by another writer for longer than %1 ms").arg(maximumWait->count());
            release();
            return false;
        }
        // Sleeps at most 10 ms and no longer than the time left plus one: with 3 ms left it sleeps
        // 4 ms, so the next refusal finds the deadline expired.
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(10, deadline.remainingTime() + 1)));
    }
    return true;
}

bool ConfigFileLock::isCurrent() const {
    struct stat atPath {};
    struct stat held {};
    // Uses lstat, so a link now at the path counts as a different file and the next open fails
    // with ELOOP.
    return ::lstat(QFile::encodeName(m_path).constData(), &atPath) == 0 && ::fstat(m_fd, &held) == 0 &&
           atPath.st_dev == held.st_dev && atPath.st_ino == held.st_ino;
}

void ConfigFileLock::release() {
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    // Resetting to -1 makes later calls return at once and is the state isLocked() reads.
    m_fd = -1;
}

QString ConfigFileLock::failure() const {
    if (isLocked())
        return {};
    return QStringLiteral("Shared Configuration could not be locked: the lock file ") + m_path +
           QLatin1Char(' ') + m_reason + QLatin1Char('.');
}
