#pragma once

#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A throwaway PostgreSQL cluster on 127.0.0.1 (password authentication, free port), made by
// pgcluster.py in its own temporary folder and removed again by the destructor.
class PgCluster {
public:
    explicit PgCluster(const QStringList& databases = {},
                       const QString& password = QStringLiteral("fixture-secret"));
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    bool isRunning() const { return m_port > 0; }
    QString errorText() const { return m_error; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    QString user() const { return QStringLiteral("postgres"); }
    QString password() const { return m_password; }
    QString binDir() const { return m_binDir; }
    // The connection and tool keys of a shared configuration that points at this cluster.
    QJsonObject connectionSettings() const;

    // Runs SQL through psql with the fixture's password; returns false with psql's output in
    // `output` on failure.
    bool psql(const QString& database, const QString& sql, QString* output = nullptr,
              const QString& password = QString()) const;
    static QString quotedDbname(const QString& database);

private:
    QString m_folder;
    QString m_password;
    QString m_binDir;
    QString m_error;
    int m_port = 0;
};
