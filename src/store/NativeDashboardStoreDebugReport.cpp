/*
 * Builds a multi-line configuration debug report for the log, and a redacted copy of the
 * configuration text. configurationDebugReport reads the file once and turns its bytes into
 * redacted, size-limited text through redactedContent. Unless the caller supplies the parse
 * result, it also fills a ReportValues through describeContent and describeRootObject.
 * configurationDebugReportText then lays the values out one per line. libraryDiagnostics gives the
 * names and rejection reasons of the library entries, and redactedConfigurationContent gives the
 * same redacted text for any path.
 */
#include "NativeDashboardStore.h"

#include "BoundedText.h"
#include "JsonReader.h"
#include "NativeJson.h"
#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace {

// Placeholder printed wherever a value or list is empty; the default key list and the joined lists
// below share it.
const QString none = QStringLiteral("<none>");

// Reads the whole file, or gives nullopt when it cannot be opened or the read reports an error.
// The cause is written to error only when the caller passes one, so redactedConfigurationContent
// can read without collecting it.
std::optional<QByteArray> readBytes(const QString& path, NativeConfigurationError* error = nullptr) {
    QFile file(path);
    QString openError;
    if (!RegularFile::openForReading(file, &openError)) {
        if (error)
            *error = NativeConfigurationError::notOpened(openError, path);
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() == QFileDevice::NoError)
        return bytes;
    if (error)
        *error = NativeConfigurationError::fromFile(file, path);
    return std::nullopt;
}

// Indented output ends with a line feed. Chopping it keeps the content from leaving a blank line
// before the next report line, because the report joins its lines with its own line feeds.
QByteArray indentedWithoutFinalLineFeed(const QJsonDocument& document) {
    QByteArray bytes = document.toJson(QJsonDocument::Indented);
    while (bytes.endsWith('\n'))
        bytes.chop(1);
    return bytes;
}

// A report shows at most this much of the file's text (UTF-8 bytes), so that a huge file
// cannot flood the log: the prefix, then a line saying how much was left out. The one-line
// values taken from the file (keys, names, messages) are bounded by BoundedText.
constexpr qsizetype shownContentLimit = 64 * 1024;

// Text of the file for the report, already redacted, cut to the limit.
QString shownText(const QByteArray& utf8) {
    return QString::fromUtf8(BoundedText::cutBytes(utf8, shownContentLimit, '\n'));
}

// Returns the text shown as the file's raw content. Valid JSON is redacted by key and re-indented,
// and anything else is redacted as plain text. It gives nullopt when the bytes are neither JSON
// nor valid UTF-8, which the report prints as <unavailable>.
std::optional<QString> redactedContent(const QByteArray& bytes) {
    QJsonParseError parseError;
    const QJsonDocument document = JsonReader::parse(bytes, &parseError);
    if (parseError.error == QJsonParseError::NoError) {
        // The root is wrapped as an object or an array, whichever it is, before key-based
        // redaction, and unwrapped the same way after it.
        const QJsonValue value = NativeDashboardStore::redactSensitiveValues(
            document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
        const QJsonDocument redactedDocument =
            value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument(value.toArray());
        return shownText(indentedWithoutFinalLineFeed(redactedDocument));
    }
    // The decoder reports invalid UTF-8 through hasError, and such bytes yield no content at all.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    // Only the shown prefix is redacted, but as the whole text requires.
    if (bytes.size() <= shownContentLimit)
        return NativeDashboardStore::redactSensitiveText(text);
    // Over the limit, only the text before the last line feed of the cut is masked, but the whole
    // file decides whether masking happens. A token key beyond the first 64 KiB therefore still
    // hides every value in the shown prefix. The last line is appended unmasked.
    const QByteArray shown = BoundedText::cutBytes(bytes, shownContentLimit, '\n');
    const qsizetype kept = shown.lastIndexOf('\n');
    return NativeDashboardStore::redactSensitiveText(QString::fromUtf8(shown.first(kept)), text) +
           QString::fromUtf8(shown.sliced(kept));
}

// Renders config_version as it stands in the file, whatever its JSON type. An absent key prints
// <missing>, a JSON null prints null, and containers print compact after key-based redaction.
QString configVersionText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Undefined:
        return QStringLiteral("<missing>");
    case QJsonValue::Double:
        return NativeJson::numberText(value);
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    // What the report prints of the file is redacted like its raw content.
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(NativeDashboardStore::redactSensitiveValues(value).toArray())
                                     .toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(NativeDashboardStore::redactSensitiveValues(value).toObject())
                                     .toJson(QJsonDocument::Compact));
    }
    return {};
}

QString joinedOrNone(const QStringList& items, const QString& separator) {
    return BoundedText::list(items, separator, none);
}

// What the report says about the file's content, gathered from one reading of its bytes.
struct ReportValues {
    QString parseResult;
    QStringList validationErrors;
    QString configVersion = QStringLiteral("<missing>");
    QString topLevelKeys = none;
    QString libraryArrayKey = QStringLiteral("libraries");
    qint64 libraryCount = 0;
    // Bounded lists, filled only from a libraries array or, for rejectedReasons, from a libraries
    // value of the wrong kind.
    BoundedText::List libraryNames;
    BoundedText::List rejectedReasons;
};

// Runs only for a root that parsed as an object. The keys are sorted so the report lists them in a
// stable order, for example config_version, libraries.
void describeRootObject(const QJsonObject& root, ReportValues& values) {
    values.parseResult = QStringLiteral("success");
    values.validationErrors = NativeDashboardStore::configurationShapeErrors(root);
    values.configVersion = configVersionText(root.value(QStringLiteral("config_version")));
    QStringList keys = root.keys();
    std::sort(keys.begin(), keys.end());
    values.topLevelKeys = keys.join(QStringLiteral(", "));
    const QJsonValue libraries = root.value(QStringLiteral("libraries"));
    // A missing libraries key is reported as an empty list with no rejection. A present value that
    // is not a list adds a rejection reason naming its kind.
    if (libraries.isUndefined()) {
        values.libraryArrayKey = QStringLiteral("libraries (missing, defaults to empty list)");
    } else if (!libraries.isArray()) {
        values.libraryArrayKey = QStringLiteral("libraries (present, not a list)");
        values.rejectedReasons.append(QStringLiteral("libraries value is ") +
                                      NativeJson::kindName(libraries) + QStringLiteral(", expected list"));
    } else {
        const QJsonArray entries = libraries.toArray();
        const NativeDashboardStore::LibraryDiagnostics diagnostics =
            NativeDashboardStore::libraryDiagnostics(entries);
        // The count covers every entry, rejected ones included: [{"dbname":"A"}, 5] counts 2, with
        // one name and one reason.
        values.libraryCount = entries.size();
        values.libraryNames = diagnostics.names;
        values.rejectedReasons = diagnostics.rejectedReasons;
    }
}

// Fills the values from the bytes read, or from the read error when there are none. On any failure
// the validation list holds a single line, and version, keys and library values keep their
// defaults.
void describeContent(const std::optional<QByteArray>& bytes, const NativeConfigurationError& readError,
                     ReportValues& values) {
    if (!bytes) {
        values.parseResult = QStringLiteral("failed: ") + readError.describe();
        values.validationErrors = {QStringLiteral("JSON parse failed.")};
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = JsonReader::parse(*bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        values.parseResult =
            QStringLiteral("failed: ") + NativeConfigurationError::fromParse(parseError).describe();
        values.validationErrors = {QStringLiteral("JSON parse failed.")};
    } else if (!document.isObject()) {
        values.parseResult = QStringLiteral("failed: Configuration root is array, expected object");
        values.validationErrors = {NativeConfigurationError::rootIsNotObject().localizedDescription()};
    } else {
        describeRootObject(document.object(), values);
    }
}

} // namespace

// stage names the moment the report is taken. The two optional arguments override what the file
// itself would give, and the last two arguments are printed as given.
QString NativeDashboardStore::configurationDebugReport(const QString& stage,
                                                       const std::optional<QStringList>& validationOverride,
                                                       const std::optional<QString>& parseResult,
                                                       const QString& migrationResult,
                                                       const QString& backupRestoreAction) {
    const QString path = configurationURL();
    const bool exists = QFileInfo::exists(path);
    // One reading serves the length, the raw content and the parse, so they describe one version.
    NativeConfigurationError readError;
    // A missing file is not read, so readError stays default and the length prints as 0.
    const std::optional<QByteArray> bytes = exists ? readBytes(path, &readError) : std::nullopt;
    const std::optional<QString> rawContent = bytes ? redactedContent(*bytes) : std::nullopt;

    ReportValues values;
    // A missing file outranks the caller's parse result. A given parse result skips the content
    // analysis entirely, leaving the version, keys and library values at their defaults.
    if (!exists)
        values.parseResult = QStringLiteral("not run: config file does not exist");
    else if (parseResult)
        values.parseResult = *parseResult;
    else
        describeContent(bytes, readError, values);
    // Applied last, so the override also replaces the errors from describeContent; an empty
    // override list prints the result as valid.
    if (validationOverride)
        values.validationErrors = *validationOverride;

    return configurationDebugReportText(
        stage, exists, bytes ? bytes->size() : 0, rawContent.value_or(QStringLiteral("<unavailable>")),
        values.parseResult, values.validationErrors, values.configVersion, values.topLevelKeys,
        values.libraryArrayKey, values.libraryCount, values.libraryNames, values.rejectedReasons,
        migrationResult, backupRestoreAction);
}

QString NativeDashboardStore::configurationDebugReportText(
    const QString& stage, bool exists, qint64 rawContentLength, const QString& rawContent,
    const QString& parseResult, const QStringList& validationErrors, const QString& configVersion,
    const QString& topLevelKeys, const QString& libraryArrayKey, qint64 libraryCount,
    const BoundedText::List& libraryNames, const BoundedText::List& rejectedLibraryReasons,
    const QString& migrationResult, const QString& backupRestoreAction) {
    const QStringList lines{
        QStringLiteral("Configuration Debug Report"),
        QStringLiteral("Stage: ") + stage,
        QStringLiteral("Config path: ") + configurationURL(),
        QStringLiteral("Config file exists: ") + (exists ? QStringLiteral("yes") : QStringLiteral("no")),
        QStringLiteral("Raw config content length: %1 bytes").arg(rawContentLength),
        QStringLiteral("Raw config content:"),
        rawContent,
        QStringLiteral("JSON parse result: ") + parseResult,
        QStringLiteral("Validation result: ") +
            (validationErrors.isEmpty() ? QStringLiteral("valid") : QStringLiteral("invalid")),
        QStringLiteral("Exact validation error: ") + joinedOrNone(validationErrors, QStringLiteral("; ")),
        QStringLiteral("config_version: ") + BoundedText::cut(configVersion),
        QStringLiteral("Top-level keys: ") + BoundedText::cut(topLevelKeys),
        QStringLiteral("Library array key used: ") + libraryArrayKey,
        QStringLiteral("Library count: %1").arg(libraryCount),
        QStringLiteral("Library names: ") + libraryNames.joined(QStringLiteral(", "), none),
        QStringLiteral("Rejected library reason: ") +
            rejectedLibraryReasons.joined(QStringLiteral("; "), none),
        QStringLiteral("Migration result: ") + migrationResult,
        QStringLiteral("Backup/restore action taken: ") + backupRestoreAction,
    };
    return lines.join(QLatin1Char('\n'));
}

// Walks the entries in order: a non-object entry yields a reason with its zero-based index, and an
// object yields a name. A missing, non-string or blank dbname gives a one-based placeholder. So a
// third entry without a name reads Project Library 3 (missing dbname), while a number in that
// place reads libraries[2] is followed by its kind.
NativeDashboardStore::LibraryDiagnostics NativeDashboardStore::libraryDiagnostics(const QJsonArray& entries) {
    LibraryDiagnostics diagnostics;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonValue entry = entries.at(i);
        if (!entry.isObject()) {
            diagnostics.rejectedReasons.appendMade([&] {
                return QStringLiteral("libraries[%1] is %2, expected object")
                    .arg(QString::number(i), NativeJson::kindName(entry));
            });
            continue;
        }
        diagnostics.names.appendMade([&] {
            const QJsonValue name = entry.toObject().value(QStringLiteral("dbname"));
            const QString trimmed = name.isString() ? name.toString().trimmed() : QString();
            return trimmed.isEmpty() ? QStringLiteral("Project Library %1 (missing dbname)").arg(i + 1)
                                     : trimmed;
        });
    }
    return diagnostics;
}

// Reads without collecting the error, so both a read failure and undecodable non-JSON text give
// nullopt.
std::optional<QString> NativeDashboardStore::redactedConfigurationContent(const QString& path) {
    const std::optional<QByteArray> bytes = readBytes(path);
    if (!bytes)
        return std::nullopt;
    return redactedContent(*bytes);
}
