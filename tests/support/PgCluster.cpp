/*
 * Starts and stops a throwaway PostgreSQL cluster through the pgcluster.py helper and runs SQL in
 * it with psql. The constructor makes a unique temporary folder, runs the helper's start command
 * and reads the port and binary folder from the JSON it prints. A failure leaves m_port at 0 and
 * stores a reason in m_error. The destructor stops the cluster only when the folder was made.
 */
#include "PgCluster.h"

#include "TestPaths.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstdlib>

PgCluster::PgCluster(const QStringList& databases, const QString& password) : m_password(password) {
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/kvb-pg-XXXXXX"));
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder's name.
    if (!::mkdtemp(pattern.data())) {
        m_error = QStringLiteral("mkdtemp failed");
        return;
    }
    m_folder = QFile::decodeName(pattern);
    QStringList arguments = {TestPaths::supportFile(QStringLiteral("pgcluster.py")), QStringLiteral("start"),
                             m_folder, QStringLiteral("--password"), password};
    for (const QString& name : databases)
        arguments << QStringLiteral("--database") << name;
    QProcess process;
    process.start(QStringLiteral("python3"), arguments);
    process.waitForFinished(180000);
    const QByteArray out = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QString::fromUtf8(out + process.readAllStandardError());
        return;
    }
    // A reply without a port leaves m_port at 0, so isRunning() reports false.
    const QJsonObject info = QJsonDocument::fromJson(out).object();
    m_port = info.value(QStringLiteral("port")).toInt();
    m_binDir = info.value(QStringLiteral("bindir")).toString();
}

PgCluster::~PgCluster() {
    if (m_folder.isEmpty())
        return;
    QProcess::execute(QStringLiteral("python3"), {TestPaths::supportFile(QStringLiteral("pgcluster.py")),
                                                  QStringLiteral("stop"), m_folder});
}

// Escapes backslashes and single quotes with a backslash for a libpq connection string, so a'b
// becomes dbname='a\'b'.
QString PgCluster::quotedDbname(const QString& database) {
    QString escaped = database;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QStringLiteral("dbname='") + escaped + QLatin1Char('\'');
}

bool PgCluster::psql(const QString& database, const QString& sql, QString* output,
                     const QString& password) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A null password argument means the fixture's own; an empty but non-null one is passed as
    // given.
    environment.insert(QStringLiteral("PGPASSWORD"), password.isNull() ? m_password : password);
    environment.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("5"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString connection =
        QStringLiteral("host=%1 port=%2 user=%3 ").arg(host()).arg(m_port).arg(user()) +
        quotedDbname(database);
    // -X skips psqlrc, -w never prompts, ON_ERROR_STOP makes a failing statement exit non-zero,
    // and -At prints bare unaligned rows.
    process.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-w"), QStringLiteral("-v"),
                                           QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-At"),
                                           QStringLiteral("-d"), connection, QStringLiteral("-c"), sql});
    process.waitForFinished(60000);
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QJsonObject PgCluster::connectionSettings() const {
    return {{QStringLiteral("postgres_host"), host()},
            {QStringLiteral("postgres_port"), port()},
            {QStringLiteral("postgres_user"), user()},
            {QStringLiteral("postgres_password"), password()},
            {QStringLiteral("pg_dump_path"), m_binDir + QStringLiteral("/pg_dump")},
            {QStringLiteral("pg_dumpall_path"), m_binDir + QStringLiteral("/pg_dumpall")},
            {QStringLiteral("psql_path"), m_binDir + QStringLiteral("/psql")}};
}
