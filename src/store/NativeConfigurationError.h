#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QFileDevice;
struct QJsonParseError;

// An error met while reading, checking or writing the shared configuration file: a domain, a
// code and a one-sentence message, with optional details such as the path. `describe()` is the
// full text written into logs and debug reports.
class NativeConfigurationError {
public:
    NativeConfigurationError() = default;
    NativeConfigurationError(const QString& domain, int code, const QString& message,
                             const QList<QPair<QString, QString>>& details = {});

    static QString configurationDomain() { return QStringLiteral("NativeDashboardConfiguration"); }
    // "Configuration root is not an object." in the configuration domain, code 1.
    static NativeConfigurationError rootIsNotObject();
    static NativeConfigurationError fromFile(const QFileDevice& file, const QString& path);
    // The file could not be opened; `message` says why (RegularFile::openForReading).
    static NativeConfigurationError notOpened(const QString& message, const QString& path);
    static NativeConfigurationError fromParse(const QJsonParseError& error);
    // A file operation that failed without a QFileDevice to ask (copy, remove, create).
    static NativeConfigurationError fileOperation(const QString& message, const QString& path);
    // The repair found the file damaged but could keep no copy of it, so it left it in place.
    static NativeConfigurationError damagedLeftInPlace(const QString& path, const QString& copyError,
                                                       const QString& damage);
    bool isDamagedLeftInPlace() const;

    QString domain() const { return m_domain; }
    int code() const { return m_code; }
    QString localizedDescription() const { return m_message; }
    const QList<QPair<QString, QString>>& details() const { return m_details; }
    // Error Domain=<domain> Code=<code> "<message>" UserInfo={<key>=<value>, ...}
    QString describe() const;

private:
    QString m_domain;
    int m_code = 0;
    QString m_message;
    QList<QPair<QString, QString>> m_details;
};
