/*
 * Reads the shared configuration file and works out the connection settings from it. It also runs
 * child processes, writing each start and result to the setup-detection log, and splits tool
 * output into lines. configObject is the one place the file is read. Every other accessor calls it
 * again, so each call re-reads and re-parses the file and writes one log line. A missing,
 * unreadable, unparsable or non-object file gives an empty object, so every lookup falls back to
 * the Options defaults. The configuration and log paths both sit under supportBasePath.
 */
#include "SetupDetectionService.h"

#include "JsonReader.h"
#include "SetupDetectionSupport.h"

#include "BoundedText.h"
#include "EventLog.h"
#include "RegularFile.h"
#include "SharedPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace {

using SetupDetectionSupport::flag;
using SetupDetectionSupport::joinPath;

// The text a JSON number or Boolean is shown as: integers as digits, true and false as 1 and 0.
QString numberText(const QJsonValue& value) {
    // Booleans are handled before the variant test so that true and false come out as "1" and "0".
    if (value.isBool())
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    const QVariant variant = value.toVariant();
    // A number the JSON held as an integer comes back as LongLong and prints as plain digits, so
    // 42 gives "42". Any other number uses the shortest round-trip form, so 1.5 gives "1.5".
    if (variant.typeId() == QMetaType::LongLong)
        return QString::number(variant.toLongLong());
    return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
}

// Every Unicode line terminator counts as a break, not only '\n'. A "\r\n" pair therefore ends the
// line at '\r' and leaves an empty piece at '\n', which nonEmptyLines drops.
bool isNewline(QChar character) {
    switch (character.unicode()) {
    case '\n':
    case '\r':
    case '\v':
    case '\f':
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

// supportBasePath is the only option without an in-class default. configurationPath and
// setupDetectionLogPath are both joined under it.
SetupDetectionService::Options::Options() : supportBasePath(SharedPaths::sharedToolsFolder()) {}

SetupDetectionService::SetupDetectionService(Options options) : m_options(std::move(options)) {}

QString SetupDetectionService::configurationPath() const {
    return joinPath(m_options.supportBasePath, SharedPaths::configFileName());
}

QString SetupDetectionService::defaultSharedBackupPath() const {
    return SharedPaths::defaultBackupLocation();
}

QString SetupDetectionService::setupDetectionLogPath() const {
    return joinPath(m_options.supportBasePath, QStringLiteral("logs/setup-detection.log"));
}

// ---- Command runner and detection log

SetupDetectionService::CommandResult SetupDetectionService::runCommand(const QString& executablePath,
                                                                       const QStringList& arguments,
                                                                       const Environment& environment,
                                                                       double timeoutSeconds) const {
    // The start is logged before the run, so a command that hangs until its timeout still leaves a
    // line in the log.
    logCommandStart(executablePath, arguments);
    const CommandResult result =
        SetupCommandRunner::run(executablePath, arguments, environment, timeoutSeconds);
    logCommandResult(executablePath, arguments, result);
    return result;
}

// Every log line, including those from configuration reads and runtime settings, is appended to
// the one file under supportBasePath.
void SetupDetectionService::logDebug(const QString& message) const {
    EventLog::appendTo(setupDetectionLogPath(), message);
}

void SetupDetectionService::logCommandStart(const QString& executablePath,
                                            const QStringList& arguments) const {
    logDebug(QStringLiteral("Command start: ") + commandPreview(executablePath, arguments));
}

void SetupDetectionService::logCommandResult(const QString& executablePath, const QStringList& arguments,
                                             const CommandResult& result) const {
    // Standard output and standard error are each cut to 500 characters through
    // BoundedText::summary, so one noisy command adds at most that much per stream.
    logDebug(QStringLiteral("Command result: ") + commandPreview(executablePath, arguments) +
             QStringLiteral("; exit=") + QString::number(result.exitCode) + QStringLiteral("; timedOut=") +
             flag(result.timedOut) + QStringLiteral("; stdout=") + summary(result.standardOutput, 500) +
             QStringLiteral("; stderr=") + summary(result.standardError, 500));
}

QString SetupDetectionService::commandPreview(const QString& executablePath, const QStringList& arguments) {
    // This is a readable preview for the log: arguments are joined by single spaces with no
    // quoting, so an argument that contains a space cannot be told apart.
    return (QStringList{executablePath} + arguments).join(QLatin1Char(' '));
}

QString SetupDetectionService::summary(const QString& text, int limit) {
    return BoundedText::summary(text, limit);
}

QStringList SetupDetectionService::nonEmptyLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    // The loop runs one step past the end (i == size) so that a last line with no terminator is
    // still flushed. Example: "a\r\n b \n" yields "a", "", " b ", "" and, after trimming, only "a"
    // and "b" are kept.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isNewline(text.at(i)))
            continue;
        const QString line = text.mid(start, i - start).trimmed();
        if (!line.isEmpty())
            lines.append(line);
        start = i + 1;
    }
    return lines;
}

std::optional<QString> SetupDetectionService::firstNonEmptyLine(const QString& text) {
    const QStringList lines = nonEmptyLines(text);
    // Empty or whitespace-only text gives nullopt rather than an empty string.
    return lines.isEmpty() ? std::nullopt : std::optional<QString>(lines.first());
}

// ---- Configuration access

QJsonObject SetupDetectionService::configObject() const {
    const QString path = configurationPath();
    const QString prefix = QStringLiteral("Config read: path=") + path;
    // Each failure branch logs its reason and returns an empty object. Callers then see the same
    // thing as a file with no keys and use their defaults.
    if (!QFileInfo::exists(path)) {
        logDebug(prefix + QStringLiteral(", exists=false, libraries=0"));
        return {};
    }
    QFile file(path);
    QString openError;
    if (!RegularFile::openForReading(file, &openError)) {
        logDebug(prefix + QStringLiteral(", exists=true, error=") + openError);
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument document = JsonReader::parse(file.readAll(), &parseError);
    // The parse error is tested before the object check, since a failed parse leaves an empty
    // document.
    if (parseError.error != QJsonParseError::NoError) {
        logDebug(prefix + QStringLiteral(", exists=true, error=") + parseError.errorString());
        return {};
    }
    if (!document.isObject()) {
        logDebug(prefix + QStringLiteral(", exists=true, error=not_json_object"));
        return {};
    }
    const QJsonObject object = document.object();
    logDebug(prefix + QStringLiteral(", exists=true, libraries=") +
             QString::number(SetupDetectionSupport::objectLibraryCount(object)));
    return object;
}

QJsonArray SetupDetectionService::configLibraries() const {
    // A missing or non-array "libraries" value gives an empty array. Each call reads the file
    // again.
    return configObject().value(QStringLiteral("libraries")).toArray();
}

std::optional<QString> SetupDetectionService::stringConfigValue(const QString& key, const QJsonObject& object,
                                                                const std::optional<QString>& fallback,
                                                                bool allowEmpty) {
    // The fallback is returned for a missing key, for a string that trims to empty when allowEmpty
    // is false, and for null, arrays and objects. Numbers and Booleans are accepted as text, so
    // 5432 becomes "5432" and true becomes "1".
    if (!object.contains(key))
        return fallback;
    const QJsonValue value = object.value(key);
    if (value.isString()) {
        // With allowEmpty the string is returned as written, untrimmed and possibly empty. That is
        // how an empty password in the file overrides the default.
        if (allowEmpty)
            return value.toString();
        const QString trimmed = value.toString().trimmed();
        return trimmed.isEmpty() ? fallback : std::optional<QString>(trimmed);
    }
    if (value.isDouble() || value.isBool())
        return numberText(value);
    return fallback;
}

int SetupDetectionService::portConfigValue(const QString& key, const QJsonObject& object, int fallback) {
    if (!object.contains(key))
        return fallback;
    const QJsonValue value = object.value(key);
    std::optional<qint64> port;
    // Booleans become 1 or 0. Numbers are truncated toward zero, so 5432.9 gives 5432. Strings are
    // parsed after trimming.
    if (value.isBool()) {
        port = value.toBool() ? 1 : 0;
    } else if (value.isDouble()) {
        const double number = std::trunc(value.toDouble());
        // NaN, infinities and magnitudes of 1e15 or more are rejected before the cast, so the
        // conversion stays within qint64.
        if (std::isfinite(number) && std::abs(number) < 1e15)
            port = static_cast<qint64>(number);
    } else if (value.isString()) {
        port = SetupDetectionSupport::parseSignedInteger(value.toString().trimmed());
    }
    // Anything outside 1..65535 falls back. Examples: false gives 0 and so the fallback; "70000"
    // also gives the fallback.
    if (!port || *port < 1 || *port > 65535)
        return fallback;
    return static_cast<int>(*port);
}

SetupDetectionService::RuntimeSettings SetupDetectionService::runtimeSettings() const {
    const QJsonObject object = configObject();
    RuntimeSettings settings;
    // The fallback from Options is always a value, so these results always hold a string and can
    // be dereferenced. The three tool paths have no fallback and stay optional.
    settings.host = *stringConfigValue(QStringLiteral("postgres_host"), object, m_options.host, false);
    settings.user = *stringConfigValue(QStringLiteral("postgres_user"), object, m_options.user, false);
    settings.database =
        *stringConfigValue(QStringLiteral("postgres_database"), object, m_options.database, false);
    settings.port = portConfigValue(QStringLiteral("postgres_port"), object, m_options.port);
    settings.password =
        *stringConfigValue(QStringLiteral("postgres_password"), object, m_options.password, true);
    settings.pgDumpPath = stringConfigValue(QStringLiteral("pg_dump_path"), object, std::nullopt, false);
    settings.pgDumpAllPath =
        stringConfigValue(QStringLiteral("pg_dumpall_path"), object, std::nullopt, false);
    settings.psqlPath = stringConfigValue(QStringLiteral("psql_path"), object, std::nullopt, false);
    const QString none = QStringLiteral("<none>");
    // The password is resolved above but left out of this log line.
    logDebug(QStringLiteral("Runtime settings resolved: host=") + settings.host + QStringLiteral(", port=") +
             QString::number(settings.port) + QStringLiteral(", user=") + settings.user +
             QStringLiteral(", database=") + settings.database + QStringLiteral(", psql_path=") +
             settings.psqlPath.value_or(none) + QStringLiteral(", pg_dump_path=") +
             settings.pgDumpPath.value_or(none) + QStringLiteral(", pg_dumpall_path=") +
             settings.pgDumpAllPath.value_or(none));
    return settings;
}

bool SetupDetectionService::hasProjectServerConfiguration(const QJsonObject& object) {
    // Any of these keys with non-blank text counts as configured. So does a postgres_port key with
    // any value, since it is tested only for presence and even null counts. So does at least one
    // library.
    for (const char* key :
         {"postgres_host", "postgres_user", "postgres_password", "postgres_database", "psql_path"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isString() && !value.toString().trimmed().isEmpty())
            return true;
    }
    if (object.contains(QStringLiteral("postgres_port")))
        return true;
    return SetupDetectionSupport::objectLibraryCount(object) > 0;
}

// The dbname is taken untrimmed, unlike in configuredProjectLibraries. toObject on a non-object
// gives an empty object, and the isObject test then rejects the entry.
QSet<QString> SetupDetectionService::configuredLibraryNames() const {
    QSet<QString> names;
    for (const QJsonValue& entry : configLibraries()) {
        const QJsonValue name = entry.toObject().value(QStringLiteral("dbname"));
        if (entry.isObject() && name.isString())
            names.insert(name.toString());
    }
    return names;
}

std::optional<QString> SetupDetectionService::firstConfiguredBackupPath() const {
    // Returns the first library in file order whose backup_dir has non-blank text, returned
    // untrimmed. Libraries without one are skipped.
    for (const QJsonValue& entry : configLibraries()) {
        const QJsonValue folder = entry.toObject().value(QStringLiteral("backup_dir"));
        if (entry.isObject() && folder.isString() && !folder.toString().trimmed().isEmpty())
            return folder.toString();
    }
    return std::nullopt;
}

std::optional<QString> SetupDetectionService::configuredDefaultBackupPath() const {
    // Unlike firstConfiguredBackupPath, this value is returned trimmed.
    const QJsonValue value = configObject().value(QStringLiteral("default_backup_dir"));
    if (!value.isString())
        return std::nullopt;
    const QString trimmed = value.toString().trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}
