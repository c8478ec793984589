#pragma once

#include "DiagnosticsFakes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// What the tests that build whole screens share: letting layouts settle, library entries of the
// shared configuration, writing it, and a diagnostics run that finds faults.
namespace ScreenFixtures {

inline void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
}

// A stored time `daysAgo` days back at `hour` o'clock, as the engine writes it.
inline QString stamp(int daysAgo, int hour) {
    return QDateTime(QDate::currentDate().addDays(-daysAgo), QTime(hour, 0)).toString("yyyy-MM-dd HH:mm:ss");
}

// A library entry whose last backup ended with `status` at `statusAt`.
inline QJsonObject library(const QString& name, const QString& folder, int intervalSeconds, const QString& time,
                           bool enabled, const QString& status, const QString& statusAt) {
    return QJsonObject{{"dbname", name},
                       {"backup_dir", folder},
                       {"interval_seconds", intervalSeconds},
                       {"backup_time", time},
                       {"enabled", enabled},
                       {"last_backup_status", status},
                       {"last_backup_status_at", statusAt}};
}

inline bool writeConfiguration(const QString& sharedDir, const QJsonArray& libraries) {
    const QJsonObject config{{"config_version", 1}, {"libraries", libraries}};
    QDir().mkpath(sharedDir);
    QFile file(sharedDir + "/kolvane_backup_gui_config.json");
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QJsonDocument(config).toJson()) > 0;
}

// A healthy environment except for the Project Server, pg_dump and the backup folder's access.
inline DiagnosticsDetection failingDiagnostics(const QString& configPath) {
    DiagnosticsDetection failing = DiagnosticsFakes::healthy(configPath);
    failing.connectivity.isReachable = false;
    failing.connectivity.message = QStringLiteral("Project Server Database is not reachable.");
    failing.report.pgDump = DiagnosticsFakes::tool(QStringLiteral("pg_dump"), SetupDetectionStatus::failed);
    failing.report.writePermission.canWrite = false;
    failing.report.writePermission.status = SetupDetectionStatus::failed;
    failing.report.writePermission.message = QStringLiteral("Backup folder is not writable.");
    return failing;
}

} // namespace ScreenFixtures
