/*
 * Converts the detection enums to and from their raw text names and builds the JSON form of the
 * runtime configuration. Status names live in one table that both conversions scan, while severity
 * uses two fixed comparisons. Every lookup is an exact, case-sensitive match, and text that
 * matches no name yields nullopt.
 */
#include "SetupDetectionModels.h"

#include <array>
#include <utility>

namespace {

// This one table serves both conversion directions. Each lookup scans it linearly, so the order of
// the rows does not affect any result.
constexpr std::array<std::pair<SetupDetectionStatus, const char*>, 6> statusNames{{
    {SetupDetectionStatus::notStarted, "notStarted"},
    {SetupDetectionStatus::checking, "checking"},
    {SetupDetectionStatus::ok, "ok"},
    {SetupDetectionStatus::warning, "warning"},
    {SetupDetectionStatus::failed, "failed"},
    {SetupDetectionStatus::skipped, "skipped"},
}};

// An empty optional leaves the key out entirely. A present but empty string is still written, as
// "".
void insertText(QJsonObject& object, const char* key, const std::optional<QString>& value) {
    if (value)
        object.insert(QLatin1String(key), *value);
}

} // namespace

// Returns an empty string for a value that has no row, such as one cast from an out-of-range
// integer.
QString rawValue(SetupDetectionStatus status) {
    for (const auto& [candidate, name] : statusNames) {
        if (candidate == status)
            return QLatin1String(name);
    }
    return {};
}

// The match is exact: "OK" or " ok" returns nullopt.
std::optional<SetupDetectionStatus> setupDetectionStatus(const QString& rawValue) {
    for (const auto& [status, name] : statusNames) {
        if (rawValue == QLatin1String(name))
            return status;
    }
    return std::nullopt;
}

// Every value other than error maps to "warning". With two enumerators, each one gets its own
// name.
QString rawValue(SetupDetectionIssue::Severity severity) {
    return severity == SetupDetectionIssue::Severity::error ? QStringLiteral("error")
                                                            : QStringLiteral("warning");
}

// The match is case-sensitive, so "Error" returns nullopt.
std::optional<SetupDetectionIssue::Severity> setupDetectionIssueSeverity(const QString& rawValue) {
    if (rawValue == QLatin1String("warning"))
        return SetupDetectionIssue::Severity::warning;
    if (rawValue == QLatin1String("error"))
        return SetupDetectionIssue::Severity::error;
    return std::nullopt;
}

// backupLocation and libraryNames are not part of this object. When present, the password is
// written as plain text like the other fields.
QJsonObject SetupEngineRuntimeConfiguration::dictionaryRepresentation() const {
    QJsonObject object;
    insertText(object, "postgres_host", postgresHost);
    if (postgresPort)
        object.insert(QStringLiteral("postgres_port"), *postgresPort);
    insertText(object, "postgres_user", postgresUser);
    insertText(object, "postgres_password", postgresPassword);
    insertText(object, "pg_dump_path", pgDumpPath);
    insertText(object, "pg_dumpall_path", pgDumpAllPath);
    insertText(object, "psql_path", psqlPath);
    return object;
}
