/*
 * Holds the configuration lock for a writer's life and performs the file operations it guards.
 * Writers on one thread form a chain through a thread_local pointer: the constructor walks back
 * through the live writers and reuses the lock of one that owns a lock for the same "<path>.lock",
 * otherwise it takes its own, and the destructor puts the previous writer back as innermost.
 * Writers on a thread must therefore end in the reverse order of their making. Every file
 * operation first asks refuseUnlocked, which passes the lock's failure text through the optional
 * error pointer.
 */
#include "SharedConfigurationWriter.h"

#include "PrivateFile.h"
#include "SharedPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace {

// The innermost writer alive on this thread; each one links to the one before it.
thread_local const SharedConfigurationWriter* innermostWriter = nullptr;

QString lockPathOf(const QString& configPath) {
    // Absolute and cleaned, so "./config.json" and its absolute path name the same lock.
    return QDir::cleanPath(QFileInfo(configPath).absoluteFilePath()) + QStringLiteral(".lock");
}

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

} // namespace

SharedConfigurationWriter::SharedConfigurationWriter(const QString& configPath,
                                                     std::optional<std::chrono::milliseconds> maximumWait)
    : m_configPath(configPath), m_previous(innermostWriter) {
    const QString lockPath = lockPathOf(configPath);
    // Only a writer that owns a lock is taken, and the walk stops at the first one; sharing
    // writers have no m_lock, so m_outer always points at an owner.
    for (const SharedConfigurationWriter* writer = m_previous; writer && !m_outer; writer = writer->m_previous) {
        if (writer->m_lock && lockPathOf(writer->m_configPath) == lockPath)
            m_outer = writer;
    }
    if (!m_outer)
        m_lock = maximumWait ? std::make_unique<ConfigFileLock>(lockPath, *maximumWait)
                             : std::make_unique<ConfigFileLock>(lockPath);
    innermostWriter = this;
}

SharedConfigurationWriter::~SharedConfigurationWriter() {
    // The previous writer, not null, is restored, which holds only while writers end innermost
    // first.
    innermostWriter = m_previous;
}

const ConfigFileLock& SharedConfigurationWriter::lock() const {
    // An inner writer reports its outer writer's lock, so it must not outlive that writer.
    return m_outer ? *m_outer->m_lock : *m_lock;
}

bool SharedConfigurationWriter::isLocked() const {
    return lock().isLocked();
}

bool SharedConfigurationWriter::timedOut() const {
    return lock().timedOut();
}

QString SharedConfigurationWriter::lockFailure() const {
    return lock().failure();
}

bool SharedConfigurationWriter::refuseUnlocked(QString* error) const {
    if (isLocked())
        return false;
    setError(error, lockFailure());
    return true;
}

QByteArray SharedConfigurationWriter::fileBytes(const QJsonObject& configuration) {
    // QJsonObject keeps its keys sorted, so the indented form lists them in ascending order.
    QByteArray bytes = QJsonDocument(configuration).toJson(QJsonDocument::Indented);
    // Every trailing line feed is stripped and exactly one added, whatever toJson ends with.
    while (bytes.endsWith('\n'))
        bytes.chop(1);
    bytes.append('\n');
    return bytes;
}

bool SharedConfigurationWriter::write(const QJsonObject& configuration, QString* error) const {
    // A refused write touches neither the file nor its permissions.
    if (refuseUnlocked(error))
        return false;
    // An existing file readable by others is made owner-only first (never through a link in its
    // place), so even a failed write leaves the password private.
    PrivateFile::restrictToOwner(m_configPath);
    return PrivateFile::writeAtomically(m_configPath, fileBytes(configuration), error);
}

bool SharedConfigurationWriter::copyConfiguration(const QString& destination, QString* error) const {
    // Without the lock nothing is copied and the lock's failure text is reported.
    return !refuseUnlocked(error) && PrivateFile::copyReplacing(m_configPath, destination, error);
}

QStringList SharedConfigurationWriter::removeLeftoverTemporaryCopies() const {
    // Without the lock nothing is removed, since a temporary copy could then belong to a writer
    // still at work.
    if (!isLocked())
        return {};
    const QFileInfo config(m_configPath);
    const QString folder = config.absolutePath();
    const QStringList targets{config.fileName(), SharedPaths::configBackupFileName()};
    QStringList removed;
    // Hidden files are listed too, symbolic links are not, so a link is never removed.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const bool leftover = std::any_of(targets.cbegin(), targets.cend(), [&name](const QString& target) {
            return PrivateFile::isTemporaryCopyName(name, target);
        });
        const QString path = folder + QLatin1Char('/') + name;
        // A file that cannot be removed is passed over; only removed paths are returned.
        if (leftover && QFile::remove(path))
            removed.append(path);
    }
    return removed;
}
