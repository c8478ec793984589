#pragma once

#include "NativeDashboardStore.h"
#include "PythonService.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>

#include <memory>

// A real store over a temporary shared tools folder and an engine host on a free port that
// launches the real engine stand-in from the build's resources (or, with `withEngine` false,
// finds none and fails to start).
class DashboardFixture {
public:
    explicit DashboardFixture(bool withEngine = true) {
        QDir().mkpath(environment.sharedDir());
        QDir().mkpath(environment.backupDir());
        if (withEngine)
            environment.installResources();
        else
            QDir().mkpath(environment.resourcesDir());
        engine = std::make_unique<PythonService>(environment.resourcesDir(), freePort());
        engine->setLaunchWaitSeconds(20);
        store = std::make_unique<NativeDashboardStore>();
    }
    ~DashboardFixture() {
        store.reset();
        const bool wasRunning = engine && engine->state().isRunning();
        if (engine)
            engine->stop();
        engine.reset();
        // The engine logs its end after the stop request; let it finish before the folder goes.
        if (wasRunning &&
            !QTest::qWaitFor([this] { return engineLog().contains("Backup engine stopped."); }, 15000))
            qWarning("The engine did not log its end.");
    }

    QString engineLog() const {
        QString text;
        QDirIterator logs(environment.sharedDir() + QStringLiteral("/logs"), {QStringLiteral("logs-*.log")});
        while (logs.hasNext())
            text += QString::fromUtf8(TestFiles::readFile(logs.next()));
        return text;
    }

    static int freePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    bool startEngine(double seconds = 20) {
        try {
            QCoro::waitFor(engine->ensureEngineRunning(seconds));
        } catch (const PythonService::StartupError&) {
            return false;
        }
        return engine->state().isRunning();
    }

    QString folder(const QString& name) const { return environment.backupDir() + QLatin1Char('/') + name; }

    static QJsonObject library(const QString& name, const QString& folder, const QJsonObject& extra = {}) {
        QJsonObject entry{{"dbname", name},
                          {"backup_dir", folder},
                          {"interval_seconds", 86400},
                          {"backup_time", "02:00"},
                          {"enabled", false}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            entry.insert(it.key(), it.value());
        return entry;
    }

    // Replaces the shared configuration's libraries (and any further top-level keys).
    static bool writeLibraries(const QJsonArray& libraries, const QJsonObject& extra = {}) {
        QJsonObject root = QFile::exists(NativeDashboardStore::configurationURL())
                               ? TestFiles::readJson(NativeDashboardStore::configurationURL())
                               : NativeDashboardStore::defaultConfiguration();
        root.insert(QStringLiteral("libraries"), libraries);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            root.insert(it.key(), it.value());
        return TestFiles::writeJson(NativeDashboardStore::configurationURL(), root);
    }

    // A backup file as the engine names it, in `folder`.
    static QString writeBackupFile(const QString& folder, const QString& fileName) {
        const QString path = folder + QLatin1Char('/') + fileName;
        TestFiles::writeFile(path, QByteArray(2048, 'x'));
        return path;
    }

    static QString logText() {
        return QString::fromUtf8(TestFiles::readFile(NativeDashboardStore::nativeDashboardLogURL()));
    }

    TestEnvironment environment;
    std::unique_ptr<PythonService> engine;
    std::unique_ptr<NativeDashboardStore> store;
};
