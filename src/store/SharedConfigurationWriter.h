#pragma once

#include "ConfigFileLock.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

// The one writer of the shared configuration file and of its last valid copy, for the store,
// diagnostics and the setup save alike. It holds the configuration lock for its whole life and
// refuses every write without it, so a save either lands or fails with the lock's reason.
// Callers read the file after making it: what they write is a change of what is on disk under
// the lock. On one thread, a writer made while another for the same file lives shares that
// one's lock (a second flock of ours would wait for ourselves); so a writer lives in one scope
// and is never held across a co_await.
class SharedConfigurationWriter {
public:
    // Locks "<configPath>.lock", waiting at most `maximumWait` (as long as it takes without one).
    explicit SharedConfigurationWriter(const QString& configPath,
                                       std::optional<std::chrono::milliseconds> maximumWait = std::nullopt);
    ~SharedConfigurationWriter();
    SharedConfigurationWriter(const SharedConfigurationWriter&) = delete;
    SharedConfigurationWriter& operator=(const SharedConfigurationWriter&) = delete;

    bool isLocked() const;
    bool timedOut() const;
    // Names the lock file and why it could not be had; empty while it is held.
    QString lockFailure() const;

    // The file's form, as the engine writes it too: keys sorted, indented, "/" unescaped, one
    // final line feed.
    static QByteArray fileBytes(const QJsonObject& configuration);
    // Replaces the configuration file with `configuration` as it is (no normalising), owner-only.
    bool write(const QJsonObject& configuration, QString* error = nullptr) const;
    // Replaces `destination` with a copy of the configuration file, owner-only.
    bool copyConfiguration(const QString& destination, QString* error = nullptr) const;
    // Removes the temporary copies of the configuration file and of its last valid copy that a
    // writer of either side, killed before its rename, left in the folder; nothing else. Every
    // writer holds the lock while its copy exists, so none is removed without it. Returns the
    // paths removed.
    QStringList removeLeftoverTemporaryCopies() const;

private:
    bool refuseUnlocked(QString* error) const;
    const ConfigFileLock& lock() const;

    QString m_configPath;
    std::unique_ptr<ConfigFileLock> m_lock; // none while this writer shares an outer one's
    const SharedConfigurationWriter* m_outer = nullptr;
    const SharedConfigurationWriter* m_previous = nullptr;
};
