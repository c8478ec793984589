// End to end: the wizard's save through the bridge, then the backup engine backs a database up
// with nothing but the settings that save wrote.
#include "ClassRegistry.h"
#include "DetectionTestSupport.h"
#include "EngineProcess.h"
#include "PgCluster.h"
#include "SetupDetectionObjCBridge.h"
#include "TestEnvironment.h"
#include "TestPaths.h"

#include <QJsonArray>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace DetectionTestSupport;

namespace {

// One HTTP request to the engine; returns the whole response, empty when it did not answer.
QByteArray request(int port, const QByteArray& method, const QByteArray& path, const QByteArray& body = {}) {
    // Each call opens a new socket because the request asks the server to close the connection
    // afterwards. The one-second connect limit turns an engine that is not listening yet into an
    // empty reply, which the polling callers simply retry.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (!socket.waitForConnected(1000))
        return {};
    QByteArray head = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                      "\r\nConnection: close\r\n";
    // The default body is a null QByteArray, so a plain GET sends no content headers at all. The
    // POST below sends "index=0&confirmed=1", which gets Content-Length: 19.
    if (!body.isNull())
        head += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n";
    socket.write(head + "\r\n" + body);
    QByteArray response;
    // Keeps reading until five seconds pass with no new data or the connection ends. The readAll
    // after the loop picks up any bytes that arrived after the last wait.
    while (socket.waitForReadyRead(5000))
        response += socket.readAll();
    return response + socket.readAll();
}

} // namespace

class DetectionEngineTest : public QObject {
    Q_OBJECT

private slots:
    // The engine never sees a password or PG* variable directly, so a successful dump proves the
    // save wrote everything the engine needs.
    void engineBacksUpWithTheSavedSettings() {
        // This must run before the ClassRegistry call below, which finds the bridge only by its
        // class name string.
        SetupDetectionObjCBridge::registerClass();
        PgCluster cluster({"alpha_library"});
        QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorText()));
        // pg_restore looks for this table at the end of the test, which shows the archive really
        // came from this database.
        QVERIFY(cluster.psql("alpha_library", "CREATE TABLE saved_marker AS SELECT 1 AS id"));
        TestEnvironment env;
        QVERIFY(QDir().mkpath(env.backupDir()));
        const QString configPath = env.sharedDir() + "/kolvane_backup_gui_config.json";
        // The port is written as a string and pg_dump_path is left out. After the save the port
        // must be a number and pg_dump_path must be present, so both checks show the save rewrote
        // the file.
        QVERIFY(
            writeJson(configPath, {{"postgres_host", cluster.host()},
                                   {"postgres_port", QString::number(cluster.port())},
                                   {"postgres_password", cluster.password()},
                                   {"libraries", QJsonArray{QJsonObject{{"dbname", "alpha_library"},
                                                                        {"backup_dir", env.backupDir()}}}}}));

        // An empty optional means the call could not be made at all. On a refused save,
        // recoveryDetail becomes the failure message.
        const auto saved = ClassRegistry::callReturningMap("SetupDetectionObjCBridge",
                                                           "saveRuntimeSettingsAfterSuccessfulScan");
        QVERIFY(saved.has_value());
        QVERIFY2(saved->value("didSave").toBool(), qPrintable(saved->value("recoveryDetail").toString()));
        const QJsonObject config = readJson(configPath);
        QCOMPARE(config.value("postgres_port"), QJsonValue(cluster.port()));
        QVERIFY(config.value("pg_dump_path").isString());

        // The engine gets the shared folder and its address only: no PG* variables, no password.
        EngineProcess engine(env.sharedDir());
        QVERIFY2(engine.waitUntilListening(), qPrintable(engine.output()));
        const int port = engine.url().port();
        // The engine may listen before it serves pages. This polls for up to 15 seconds until any
        // HTTP status line comes back.
        QTRY_VERIFY_WITH_TIMEOUT(request(port, "GET", "/").startsWith("HTTP/1."), 15000);

        // The only library written to the configuration sits at index 0.
        const QByteArray answer = request(port, "POST", "/backup", "index=0&confirmed=1");
        // Either HTTP version is accepted. Only the 303 redirect back to the main page with a
        // message counts as an accepted request.
        QVERIFY2(answer.startsWith("HTTP/1.0 303") || answer.startsWith("HTTP/1.1 303"), answer.constData());
        QVERIFY2(answer.contains("Location: /?message="), answer.constData());

        // The file is re-read on every call, so the polling sees the status the engine writes into
        // the first library entry.
        auto status = [&] {
            return readJson(configPath)
                .value("libraries")
                .toArray()
                .first()
                .toObject()
                .value("last_backup_status");
        };
        // Waiting for either final value ends the wait as soon as the backup fails, and the
        // QCOMPARE below then reports "failed" instead of a bare time-out.
        QTRY_VERIFY_WITH_TIMEOUT(status() == QJsonValue("success") || status() == QJsonValue("failed"),
                                 60000);
        QCOMPARE(status(), QJsonValue("success"));
        // Exactly one archive must match the database-name pattern in the backup folder.
        const QStringList files = QDir(env.backupDir()).entryList({"alpha_library_*.backup"}, QDir::Files);
        QCOMPARE(files.size(), 1);

        QProcess restore;
        // The pg_restore from the cluster's own bin folder only lists the archive's contents and
        // restores nothing.
        restore.start(cluster.binDir() + "/pg_restore", {"--list", env.backupDir() + "/" + files.first()});
        QVERIFY(restore.waitForFinished(30000));
        QVERIFY(restore.readAllStandardOutput().contains("saved_marker"));
    }
};

QTEST_GUILESS_MAIN(DetectionEngineTest)
#include "tst_detection_engine.moc"
