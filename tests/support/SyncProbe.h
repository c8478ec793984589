#pragma once

#include <QFile>
#include <QList>
#include <QProcessEnvironment>
#include <QString>

#ifndef KVB_SYNC_PROBE_LIBRARY
#define KVB_SYNC_PROBE_LIBRARY ""
#endif

// What the sync probe (sync_probe.cpp, loaded with LD_PRELOAD) saw a program do: its syncs and
// renames in the order they were made.
class SyncProbe {
public:
    struct Call {
        qint64 pid = 0;
        QString name; // fsync, fdatasync, rename or sync-failed
        QString path;
        QString target; // a rename's new name
    };

    explicit SyncProbe(QString logPath) : m_logPath(std::move(logPath)) {}

    static QString library() { return QStringLiteral(KVB_SYNC_PROBE_LIBRARY); }

    // The environment that loads the probe into a child process and records into this log;
    // syncs of paths matching `failPattern` fail with `failErrno`.
    void addTo(QProcessEnvironment& environment, const QString& failPattern = {}, int failErrno = 0) const {
        environment.insert(QStringLiteral("LD_PRELOAD"), library());
        environment.insert(QStringLiteral("KVB_SYNC_PROBE_LOG"), m_logPath);
        environment.insert(QStringLiteral("KVB_SYNC_PROBE_FAIL"), failPattern);
        environment.insert(QStringLiteral("KVB_SYNC_PROBE_ERRNO"),
                           failErrno ? QString::number(failErrno) : QString());
    }

    // Records into this log from now on, in this process (which must run with the probe loaded).
    void record(const QString& failPattern = {}, int failErrno = 0) const {
        qputenv("KVB_SYNC_PROBE_LOG", QFile::encodeName(m_logPath));
        qputenv("KVB_SYNC_PROBE_FAIL", QFile::encodeName(failPattern));
        qputenv("KVB_SYNC_PROBE_ERRNO", failErrno ? QByteArray::number(failErrno) : QByteArray());
    }

    void clear() const { QFile::remove(m_logPath); }

    // The calls of `pid` (of every process when 0).
    QList<Call> calls(qint64 pid = 0) const {
        QList<Call> found;
        QFile log(m_logPath);
        if (!log.open(QIODevice::ReadOnly))
            return found;
        for (const QByteArray& line : log.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() < 3 || (pid && parts[0].toLongLong() != pid))
                continue;
            found.append({parts[0].toLongLong(), QString::fromUtf8(parts[1]), QFile::decodeName(parts[2]),
                          parts.size() > 3 ? QFile::decodeName(parts[3]) : QString()});
        }
        return found;
    }

    // Position of the first call named `name` on `path` at or after `from` in `calls`; -1 if none.
    static qsizetype find(const QList<Call>& calls, const QString& name, const QString& path,
                          qsizetype from = 0) {
        for (qsizetype i = qMax<qsizetype>(from, 0); i < calls.size(); ++i)
            if (calls[i].name == name && (calls[i].path == path || calls[i].target == path))
                return i;
        return -1;
    }

private:
    QString m_logPath;
};
