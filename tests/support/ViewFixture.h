#pragma once

#include "NativeDashboardStore.h"
#include "PgCluster.h"
#include "PythonService.h"
#include "TestEnvironment.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>

#include <memory>

// What a view needs around it: temporary shared tools, backup and resources folders, a
// throwaway PostgreSQL cluster with a shared configuration pointing at it, a real dashboard
// store and an engine host on a free port that launches the real engine stand-in on demand.
// The engine is stopped before the folders go.
class ViewFixture {
public:
    struct Options {
        QStringList databases;
        bool startCluster = true;
    };

    ViewFixture();
    explicit ViewFixture(const Options& options);
    ~ViewFixture();
    ViewFixture(const ViewFixture&) = delete;
    ViewFixture& operator=(const ViewFixture&) = delete;

    // False with a reason when the cluster or the folders could not be made.
    bool isReady() const { return m_error.isEmpty(); }
    QString errorText() const { return m_error; }

    TestEnvironment& environment() { return *m_environment; }
    // Only when the options started one.
    PgCluster& cluster() { return *m_cluster; }
    NativeDashboardStore& store() { return *m_store; }
    PythonService& pythonService() { return *m_pythonService; }
    int enginePort() const { return m_enginePort; }

    // Connection settings and tool paths of the cluster, as the shared configuration keys.
    QJsonObject connectionSettings() const;
    // One library entry as the engine writes it: daily at 02:00, automation off.
    static QJsonObject library(const QString& dbname, const QString& backupFolder,
                               const QJsonObject& extra = {});
    // Replaces the shared configuration: the defaults, the cluster's settings, `extra` and
    // `libraries`.
    bool writeConfiguration(const QJsonArray& libraries = {}, const QJsonObject& extra = {});
    // Appends a library with a fresh backup folder to the shared configuration and returns
    // that folder (empty when the file could not be written).
    QString addLibrary(const QString& dbname, const QJsonObject& extra = {});
    // A new, not yet existing folder under the test's backup location.
    QString newBackupFolder(const QString& name = QStringLiteral("library"));
    bool createDatabase(const QString& name);

    // Reloads the store from the shared configuration.
    void reloadStore() { m_store->load(QStringLiteral("test")); }
    // Brings the engine up through the engine host; an empty URL when it did not answer.
    QUrl startEngine(double timeoutSeconds = 15);

private:
    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<PgCluster> m_cluster;
    std::unique_ptr<NativeDashboardStore> m_store;
    std::unique_ptr<PythonService> m_pythonService;
    int m_enginePort = 0;
    int m_folderCounter = 0;
    QString m_error;
};
