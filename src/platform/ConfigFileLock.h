#pragma once

#include <QString>

#include <chrono>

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

    // False when the lock file could not be opened (for example the folder is missing);
    // callers go on unlocked then, exactly as before the lock existed.
    bool isLocked() const { return m_fd >= 0; }
    // True when another holder kept the lock for longer than the bounded wait.
    bool timedOut() const { return m_timedOut; }

private:
    int open(const QString& lockFilePath);

    int m_fd = -1;
    bool m_timedOut = false;
};
