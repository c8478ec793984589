// Database checks of SetupDetectionService, all through psql.
#include "SetupDetectionService.h"

#include "BoundedText.h"
#include "SetupDetectionSupport.h"

#include <QFileInfo>

namespace {

using SetupDetectionSupport::flag;

// psql runs with --tuples-only, --no-align and --quiet, so stdout holds only the result rows. For
// this query the first non-blank line is the server version text.
const QString versionQuery = QStringLiteral("SELECT version();");
// Lists templates-free databases that accept connections, leaving out postgres. Output is one name
// per line in name order, which nonEmptyLines splits.
const QString libraryListingQuery = QStringLiteral("SELECT datname\n"
                                                   "FROM pg_database\n"
                                                   "WHERE datistemplate = false\n"
                                                   "  AND datallowconn = true\n"
                                                   "  AND datname NOT IN ('postgres')\n"
                                                   "ORDER BY datname;");
// Cast to text so the byte count prints as plain digits that parseSignedInteger can read.
const QString sizeQuery = QStringLiteral("SELECT pg_database_size(current_database())::bigint::text;");

// Compared in lower case, as a second filter beside the SQL one, so names like "Template1" or
// "POSTGRES" are also dropped.
bool isExcludedDatabase(const QString& name) {
    const QString lower = name.toLower();
    return lower == QLatin1String("template0") || lower == QLatin1String("template1") ||
           lower == QLatin1String("postgres");
}

// The same name fills the first two fields, and every library built here has status ok. Only the
// configured flag, the size and the message vary.
SetupProjectLibraryDetectionResult libraryResult(const QString& name, bool isAlreadyConfigured,
                                                 std::optional<qint64> size, const QString& message) {
    return {name, name, isAlreadyConfigured, size, SetupDetectionStatus::ok, message};
}

QStringList namesOf(const QList<SetupProjectLibraryDetectionResult>& libraries) {
    QStringList names;
    for (const SetupProjectLibraryDetectionResult& library : libraries)
        names.append(library.databaseName);
    return names;
}

} // namespace

QStringList SetupDetectionService::psqlArguments(const QString& database, const QString& command,
                                                 const RuntimeSettings& settings) {
    // The password is never an argument. --no-password stops psql from prompting, and the password
    // reaches it through PGPASSWORD from postgresEnvironment.
    return {QStringLiteral("--host"),        settings.host,
            QStringLiteral("--port"),        QString::number(settings.port),
            QStringLiteral("--username"),    settings.user,
            QStringLiteral("--dbname"),      quotedDatabaseConnection(database),
            QStringLiteral("--tuples-only"), QStringLiteral("--no-align"),
            QStringLiteral("--quiet"),       QStringLiteral("--no-password"),
            QStringLiteral("--command"),     command};
}

// Backslashes are doubled before quotes are escaped; the other order would double the backslash
// added for each quote. Example: O'Brien\x becomes dbname='O\'Brien\\x'.
QString SetupDetectionService::quotedDatabaseConnection(const QString& database) {
    QString escaped = database;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QStringLiteral("dbname='") + escaped + QLatin1Char('\'');
}

SetupDetectionService::Environment
SetupDetectionService::postgresEnvironment(const RuntimeSettings& settings) {
    // Starts from SetupCommandRunner::processEnvironment and adds PGPASSWORD on top. An empty
    // password is still inserted, as an empty value.
    Environment environment = SetupCommandRunner::processEnvironment();
    environment.insert(QStringLiteral("PGPASSWORD"), settings.password);
    return environment;
}

SetupPostgreSQLDetectionResult
SetupDetectionService::detectPostgreSQL(const std::optional<QString>& psqlPath) const {
    // The settings are copied into the result before psql is checked. Even a skipped or failed
    // check therefore reports the host, port, user and database it was meant to use.
    const RuntimeSettings settings = runtimeSettings();
    SetupPostgreSQLDetectionResult result;
    result.host = settings.host;
    result.port = settings.port;
    result.user = settings.user;
    result.database = settings.database;
    // Without psql the result keeps its default status and gets only a message; no command is run.
    if (!psqlPath) {
        logDebug(QStringLiteral("Project Server check skipped: psql path missing. host=") + settings.host +
                 QStringLiteral(", port=") + QString::number(settings.port));
        result.message = QStringLiteral("psql was not found, so PostgreSQL access could not be verified.");
        return result;
    }
    logDebug(QStringLiteral("Project Server check: host=") + settings.host + QStringLiteral(", port=") +
             QString::number(settings.port) + QStringLiteral(", user=") + settings.user +
             QStringLiteral(", database=") + settings.database + QStringLiteral(", psql=") + *psqlPath +
             QStringLiteral(", exists=") + flag(QFileInfo::exists(*psqlPath)));
    const CommandResult command =
        runCommand(*psqlPath, psqlArguments(settings.database, versionQuery, settings),
                   postgresEnvironment(settings), m_options.timeoutSeconds);
    // Timeout is tested first, so a killed process is never read as success or refusal, whatever
    // exit code it left. Only exit 0 sets status ok.
    if (command.timedOut) {
        result.message = QStringLiteral("PostgreSQL check timed out.");
        result.technicalDetail = command.combinedOutput();
    } else if (command.exitCode == 0) {
        result.status = SetupDetectionStatus::ok;
        result.version = firstNonEmptyLine(command.standardOutput);
        result.message = QStringLiteral(
            "PostgreSQL is reachable with the expected local Halvik Project Server connection.");
    } else {
        result.message = QStringLiteral("PostgreSQL did not accept the expected local connection.");
        result.technicalDetail = command.combinedOutput();
    }
    return result;
}

SetupPostgreSQLDetectionResult SetupDetectionService::detectPostgreSQL() const {
    // Each overload finds psql again through detectTool rather than reusing an earlier lookup.
    return detectPostgreSQL(detectTool(QStringLiteral("psql")).path);
}

SetupProjectServerDetectionResult
SetupDetectionService::detectHalvikProjectServer(const SetupPostgreSQLDetectionResult& postgreSQL) {
    SetupProjectServerDetectionResult result;
    // Status and detail are copied from the PostgreSQL check. For ok the detail is replaced by the
    // version line, and any status not listed keeps the PostgreSQL message.
    result.status = postgreSQL.status;
    result.technicalDetail = postgreSQL.technicalDetail;
    switch (postgreSQL.status) {
    case SetupDetectionStatus::ok:
        result.message = QStringLiteral("Halvik Project Server PostgreSQL access was detected.");
        result.technicalDetail = postgreSQL.version;
        break;
    case SetupDetectionStatus::warning:
        result.message = QStringLiteral(
            "PostgreSQL tooling was partially detected, but Halvik Project Server access was not confirmed.");
        break;
    case SetupDetectionStatus::failed:
        result.message = QStringLiteral(
            "Halvik Project Server could not be reached through the expected local PostgreSQL connection.");
        break;
    default:
        result.message = postgreSQL.message;
        break;
    }
    return result;
}

SetupProjectServerDetectionResult SetupDetectionService::detectHalvikProjectServer() const {
    const SetupToolDetectionResult psql = detectTool(QStringLiteral("psql"));
    return detectHalvikProjectServer(detectPostgreSQL(psql.path));
}

SetupProjectServerConnectivityResult SetupDetectionService::checkProjectServerConnectivity() const {
    // The file is read here for hasProjectServerConfiguration. It is read again inside
    // runtimeSettings and again by detectPostgreSQL, so all three see the file as it is at that
    // moment.
    const QJsonObject object = configObject();
    const RuntimeSettings settings = runtimeSettings();
    SetupProjectServerConnectivityResult result;
    result.isConfigured = hasProjectServerConfiguration(object);
    const SetupToolDetectionResult psql = detectTool(QStringLiteral("psql"));
    // Without psql the result holds the settings from the file and the tool lookup's message.
    // isReachable and psqlPath are not set on this path.
    if (!psql.path) {
        result.host = settings.host;
        result.port = settings.port;
        result.user = settings.user;
        result.message = result.isConfigured
                             ? QStringLiteral("Project Server is configured but could not be checked because "
                                              "Backup Tools are missing.")
                             : QStringLiteral("Project Server is not configured and could not be checked "
                                              "because Backup Tools are missing.");
        result.technicalDetail = psql.message;
        return result;
    }
    const SetupPostgreSQLDetectionResult postgreSQL = detectPostgreSQL(psql.path);
    // Reachable means the version query exited 0. Host, port and user are taken from the
    // PostgreSQL result.
    result.isReachable = postgreSQL.status == SetupDetectionStatus::ok;
    result.host = postgreSQL.host;
    result.port = postgreSQL.port;
    result.user = postgreSQL.user;
    result.psqlPath = psql.path;
    if (result.isReachable)
        result.message = QStringLiteral("Project Server is currently reachable.");
    else if (result.isConfigured)
        result.message = QStringLiteral("Project Server is configured but not currently reachable.");
    else
        result.message = QStringLiteral("Project Server is not currently reachable.");
    // Prefers the error output, then the version, then the message. For example, a successful run
    // with no technical detail reports the version line.
    result.technicalDetail =
        postgreSQL.technicalDetail.value_or(postgreSQL.version.value_or(postgreSQL.message));
    return result;
}

QList<SetupProjectLibraryDetectionResult> SetupDetectionService::configuredProjectLibraries() const {
    QList<SetupProjectLibraryDetectionResult> libraries;
    QSet<QString> taken;
    // Names are trimmed and deduplicated in file order, so entries " sales" and "sales" give one
    // library. Without psql no size is known, so it stays empty.
    for (const QJsonValue& entry : configLibraries()) {
        const QJsonValue dbname = entry.toObject().value(QStringLiteral("dbname"));
        if (!entry.isObject() || !dbname.isString())
            continue;
        const QString name = dbname.toString().trimmed();
        if (name.isEmpty() || taken.contains(name))
            continue;
        taken.insert(name);
        libraries.append(libraryResult(name, true, std::nullopt,
                                       QStringLiteral("Project Library is already configured.")));
    }
    return libraries;
}

QList<SetupProjectLibraryDetectionResult>
SetupDetectionService::detectProjectLibraries(const std::optional<QString>& psqlPath,
                                              const QSet<QString>& configuredLibraryNames) const {
    // The configured list is built first because every early return below falls back to it.
    const QList<SetupProjectLibraryDetectionResult> configured = configuredProjectLibraries();
    logDebug(QStringLiteral("Project Libraries check: configured_count=") +
             QString::number(configured.size()) + QStringLiteral(", configured_names=") +
             BoundedText::list(namesOf(configured), QStringLiteral(", "), QString()));
    if (!psqlPath) {
        logDebug(QStringLiteral("Project Libraries live check skipped: psql path missing. Falling back to "
                                "configured libraries."));
        return configured;
    }
    const RuntimeSettings settings = runtimeSettings();
    const CommandResult listing =
        runCommand(*psqlPath, psqlArguments(settings.database, libraryListingQuery, settings),
                   postgresEnvironment(settings), m_options.timeoutSeconds);
    // Any non-zero exit, such as a refused login, falls back to the configured libraries without
    // reporting an error.
    if (listing.exitCode != 0) {
        logDebug(QStringLiteral("Project Libraries live check failed: exit=") +
                 QString::number(listing.exitCode) +
                 QStringLiteral(". Falling back to configured libraries."));
        return configured;
    }
    QList<SetupProjectLibraryDetectionResult> discovered;
    // Each discovered database costs one more psql run to size it. N databases therefore mean N+1
    // commands, each bounded by timeoutSeconds; a failed size query only leaves that size empty.
    for (const QString& name : nonEmptyLines(listing.standardOutput)) {
        if (isExcludedDatabase(name))
            continue;
        // The configured flag compares against the names the caller passed in, not against the
        // trimmed list built above.
        discovered.append(libraryResult(name, configuredLibraryNames.contains(name),
                                        estimateDatabaseSize(name, *psqlPath),
                                        QStringLiteral("Project library candidate was detected.")));
    }
    const QStringList discoveredNames = namesOf(discovered);
    logDebug(QStringLiteral("Project Libraries live check: discovered_count=") +
             QString::number(discovered.size()) + QStringLiteral(", discovered_names=") +
             BoundedText::list(discoveredNames, QStringLiteral(", "), QString()));
    // An empty listing, for example a server holding only postgres and templates, also falls back
    // to the configured list.
    if (discovered.isEmpty()) {
        logDebug(QStringLiteral(
            "Project Libraries live check returned no libraries. Falling back to configured libraries."));
        return configured;
    }
    // Discovered libraries come first, in server order, followed by configured ones the server did
    // not list. A configured database missing from the server still appears, marked configured and
    // with no size.
    QList<SetupProjectLibraryDetectionResult> libraries = discovered;
    for (const SetupProjectLibraryDetectionResult& library : configured) {
        if (!discoveredNames.contains(library.databaseName))
            libraries.append(library);
    }
    logDebug(QStringLiteral("Project Libraries check: final_count=") + QString::number(libraries.size()) +
             QStringLiteral(", final_names=") +
             BoundedText::list(namesOf(libraries), QStringLiteral(", "), QString()));
    return libraries;
}

QList<SetupProjectLibraryDetectionResult> SetupDetectionService::detectProjectLibraries() const {
    const SetupToolDetectionResult psql = detectTool(QStringLiteral("psql"));
    // Both inputs are looked up afresh: psql through detectTool, and the configured names from a
    // new read of the file.
    return detectProjectLibraries(psql.path, configuredLibraryNames());
}

std::optional<qint64> SetupDetectionService::estimateDatabaseSize(const QString& databaseName,
                                                                  const QString& psqlPath) const {
    const RuntimeSettings settings = runtimeSettings();
    const CommandResult command = runCommand(psqlPath, psqlArguments(databaseName, sizeQuery, settings),
                                             postgresEnvironment(settings), m_options.timeoutSeconds);
    // A failed exit or output that does not parse as an integer gives no size. For example, output
    // "8421379\n" gives 8421379.
    if (command.exitCode != 0)
        return std::nullopt;
    const std::optional<QString> line = firstNonEmptyLine(command.standardOutput);
    return line ? SetupDetectionSupport::parseSignedInteger(*line) : std::nullopt;
}
