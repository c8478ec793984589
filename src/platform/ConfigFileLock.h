#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <chrono>
#include <optional>

// Advisory lock (flock) on the configuration file's sidecar lock file, held for one
// read-modify-write so that the engine's status writes and ours never overwrite each other.
class ConfigFileLock {
public:
    // Locks SharedPaths::configLockFilePath() (creating it 0600), waiting for other holders.
    ConfigFileLock();
    explicit ConfigFileLock(const QString& lockFilePath);
    // Waits at most `maximumWait` for other holders; then isLocked() is false and timedOut() true.
    ConfigFileLock(const QString& lockFilePath, std::chrono::milliseconds maximumWait);
    ~ConfigFileLock();
    ConfigFileLock(const ConfigFileLock&) = delete;
    ConfigFileLock& operator=(const ConfigFileLock&) = delete;

    // False when the lock file could not be opened or locked (a link, a folder, a FIFO, no
    // permission, a missing folder) or the wait ran out. Nobody may write the configuration then.
    bool isLocked() const { return m_fd >= 0; }
    // True when another holder kept the lock for longer than the bounded wait.
    bool timedOut() const { return m_timedOut; }
    // Why the lock is not held, naming the lock file; empty while it is held.
    QString failure() const;

private:
    void lock(std::optional<std::chrono::milliseconds> maximumWait);
    bool open();
    bool flock(const QDeadlineTimer& deadline, std::optional<std::chrono::milliseconds> maximumWait);
    // Whether the locked file is still the one at the path (not replaced meanwhile).
    bool isCurrent() const;
    void release();

    QString m_path;
    int m_fd = -1;
    bool m_timedOut = false;
    QString m_reason;
};
