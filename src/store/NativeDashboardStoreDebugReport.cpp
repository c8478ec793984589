#include "NativeDashboardStore.h"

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

const QString redacted = QStringLiteral("<redacted>");
const QString none = QStringLiteral("<none>");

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

QByteArray indentedWithoutFinalLineFeed(const QJsonDocument& document) {
    QByteArray bytes = document.toJson(QJsonDocument::Indented);
    while (bytes.endsWith('\n'))
        bytes.chop(1);
    return bytes;
}

std::optional<QString> redactedContent(const QByteArray& bytes) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error == QJsonParseError::NoError) {
        const QJsonValue value = NativeDashboardStore::redactSensitiveValues(
            document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
        const QJsonDocument redactedDocument =
            value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument(value.toArray());
        return QString::fromUtf8(indentedWithoutFinalLineFeed(redactedDocument));
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return NativeDashboardStore::redactSensitiveText(text);
}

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

// Text-mode redaction: a range of the text and what replaces it.
struct TextRange {
    qsizetype start = 0;
    qsizetype end = 0;
    QString replacement;
};

// The index after the quoted text that opens at `open`, escaped characters included; the end
// of the text when the quote is never closed (then `closed` is false).
qsizetype quotedEnd(const QString& text, qsizetype open, bool* closed = nullptr) {
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] == u'\\') {
            ++i;
        } else if (text[i] == u'"') {
            if (closed)
                *closed = true;
            return i + 1;
        }
    }
    if (closed)
        *closed = false;
    return text.size();
}

qsizetype skipBlanks(const QString& text, qsizetype i) {
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i;
}

// The index after the array or object that opens at `open`; the end of the text when unclosed.
qsizetype bracketEnd(const QString& text, qsizetype open) {
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            i = quotedEnd(text, i) - 1;
        } else if (c == u'[' || c == u'{') {
            ++depth;
        } else if ((c == u']' || c == u'}') && --depth == 0) {
            return i + 1;
        }
    }
    return text.size();
}

// A key's text with its escapes read, so that an escaped letter cannot hide a sensitive word.
QString unescapedKey(QStringView raw) {
    QString key;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != u'\\' || i + 1 >= raw.size()) {
            key += raw[i];
            continue;
        }
        ++i;
        bool ok = false;
        const ushort code = raw[i] == u'u' ? raw.mid(i + 1, 4).toUShort(&ok, 16) : 0;
        if (ok) {
            key += QChar(code);
            i += 4;
        } else {
            key += raw[i];
        }
    }
    return key;
}

bool isSensitiveKey(const QString& key) {
    const QString lower = key.toLower();
    return lower.contains(QStringLiteral("password")) || lower.contains(QStringLiteral("secret")) ||
           lower.contains(QStringLiteral("token"));
}

// When the quote at `open` starts a key naming a password, secret or token followed by a colon:
// the range of its value to hide. A null value stays.
std::optional<TextRange> sensitiveValueRange(const QString& text, qsizetype open) {
    bool keyClosed = false;
    const qsizetype keyEnd = quotedEnd(text, open, &keyClosed);
    if (!keyClosed)
        return std::nullopt;
    const qsizetype colon = skipBlanks(text, keyEnd);
    if (colon >= text.size() || text[colon] != u':')
        return std::nullopt;
    if (!isSensitiveKey(unescapedKey(QStringView(text).mid(open + 1, keyEnd - open - 2))))
        return std::nullopt;
    const qsizetype value = skipBlanks(text, colon + 1);
    if (value >= text.size())
        return std::nullopt;
    const QChar first = text[value];
    if (first == u'"') {
        bool closed = false;
        const qsizetype end = quotedEnd(text, value, &closed);
        return TextRange{value + 1, closed ? end - 1 : end, redacted};
    }
    if (first == u'[' || first == u'{')
        return TextRange{value, bracketEnd(text, value), QLatin1Char('"') + redacted + QLatin1Char('"')};
    qsizetype end = value;
    while (end < text.size() && !QStringView(u",}]\r\n").contains(text[end]))
        ++end;
    static const QRegularExpression null(QStringLiteral("\\Anull\\s*\\z"));
    if (end == value || null.match(QStringView(text).mid(value, end - value)).hasMatch())
        return std::nullopt;
    return TextRange{value, end, redacted};
}

QString joinedOrNone(const QStringList& items, const QString& separator) {
    return items.isEmpty() ? none : items.join(separator);
}

// What the report says about the file's content, gathered from one reading of its bytes.
struct ReportValues {
    QString parseResult;
    QStringList validationErrors;
    QString configVersion = QStringLiteral("<missing>");
    QString topLevelKeys = none;
    QString libraryArrayKey = QStringLiteral("libraries");
    qint64 libraryCount = 0;
    QStringList libraryNames;
    QStringList rejectedReasons;
};

void describeRootObject(const QJsonObject& root, ReportValues& values) {
    values.parseResult = QStringLiteral("success");
    values.validationErrors = NativeDashboardStore::configurationShapeErrors(root);
    values.configVersion = configVersionText(root.value(QStringLiteral("config_version")));
    QStringList keys = root.keys();
    std::sort(keys.begin(), keys.end());
    values.topLevelKeys = keys.join(QStringLiteral(", "));
    const QJsonValue libraries = root.value(QStringLiteral("libraries"));
    if (libraries.isUndefined()) {
        values.libraryArrayKey = QStringLiteral("libraries (missing, defaults to empty list)");
    } else if (!libraries.isArray()) {
        values.libraryArrayKey = QStringLiteral("libraries (present, not a list)");
        values.rejectedReasons = {QStringLiteral("libraries value is ") + NativeJson::kindName(libraries) +
                                  QStringLiteral(", expected list")};
    } else {
        const QJsonArray entries = libraries.toArray();
        const NativeDashboardStore::LibraryDiagnostics diagnostics =
            NativeDashboardStore::libraryDiagnostics(entries);
        values.libraryCount = entries.size();
        values.libraryNames = diagnostics.names;
        values.rejectedReasons = diagnostics.rejectedReasons;
    }
}

void describeContent(const std::optional<QByteArray>& bytes, const NativeConfigurationError& readError,
                     ReportValues& values) {
    if (!bytes) {
        values.parseResult = QStringLiteral("failed: ") + readError.describe();
        values.validationErrors = {QStringLiteral("JSON parse failed.")};
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parseError);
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

QString NativeDashboardStore::configurationDebugReport(const QString& stage,
                                                       const std::optional<QStringList>& validationOverride,
                                                       const std::optional<QString>& parseResult,
                                                       const QString& migrationResult,
                                                       const QString& backupRestoreAction) {
    const QString path = configurationURL();
    const bool exists = QFileInfo::exists(path);
    // One reading serves the length, the raw content and the parse, so they describe one version.
    NativeConfigurationError readError;
    const std::optional<QByteArray> bytes = exists ? readBytes(path, &readError) : std::nullopt;
    const std::optional<QString> rawContent = bytes ? redactedContent(*bytes) : std::nullopt;

    ReportValues values;
    if (!exists)
        values.parseResult = QStringLiteral("not run: config file does not exist");
    else if (parseResult)
        values.parseResult = *parseResult;
    else
        describeContent(bytes, readError, values);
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
    const QStringList& libraryNames, const QStringList& rejectedLibraryReasons,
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
        QStringLiteral("config_version: ") + configVersion,
        QStringLiteral("Top-level keys: ") + topLevelKeys,
        QStringLiteral("Library array key used: ") + libraryArrayKey,
        QStringLiteral("Library count: %1").arg(libraryCount),
        QStringLiteral("Library names: ") + joinedOrNone(libraryNames, QStringLiteral(", ")),
        QStringLiteral("Rejected library reason: ") +
            joinedOrNone(rejectedLibraryReasons, QStringLiteral("; ")),
        QStringLiteral("Migration result: ") + migrationResult,
        QStringLiteral("Backup/restore action taken: ") + backupRestoreAction,
    };
    return lines.join(QLatin1Char('\n'));
}

NativeDashboardStore::LibraryDiagnostics NativeDashboardStore::libraryDiagnostics(const QJsonArray& entries) {
    LibraryDiagnostics diagnostics;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonValue entry = entries.at(i);
        if (!entry.isObject()) {
            diagnostics.rejectedReasons.append(QStringLiteral("libraries[%1] is %2, expected object")
                                                   .arg(QString::number(i), NativeJson::kindName(entry)));
            continue;
        }
        const QJsonValue name = entry.toObject().value(QStringLiteral("dbname"));
        const QString trimmed = name.isString() ? name.toString().trimmed() : QString();
        if (!trimmed.isEmpty())
            diagnostics.names.append(trimmed);
        else
            diagnostics.names.append(QStringLiteral("Project Library %1 (missing dbname)").arg(i + 1));
    }
    return diagnostics;
}

std::optional<QString> NativeDashboardStore::redactedConfigurationContent(const QString& path) {
    const std::optional<QByteArray> bytes = readBytes(path);
    if (!bytes)
        return std::nullopt;
    return redactedContent(*bytes);
}

QJsonValue NativeDashboardStore::redactSensitiveValues(const QJsonValue& value) {
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QJsonObject result;
        for (auto it = object.begin(); it != object.end(); ++it) {
            const bool sensitive = it.key().toLower().contains(QStringLiteral("password"));
            if (sensitive)
                result.insert(it.key(),
                              it.value().isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(redacted));
            else
                result.insert(it.key(), redactSensitiveValues(it.value()));
        }
        return result;
    }
    if (value.isArray()) {
        QJsonArray result;
        for (const QJsonValue& element : value.toArray())
            result.append(redactSensitiveValues(element));
        return result;
    }
    return value;
}

QString NativeDashboardStore::redactSensitiveText(const QString& text) {
    // Every quote that is not escaped may open a key: in a damaged file the quotes can pair up
    // differently from what the writer meant, so no key is skipped because of the text before it.
    QList<TextRange> ranges;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\') {
            ++i;
            continue;
        }
        if (text[i] == u'"') {
            if (const std::optional<TextRange> range = sensitiveValueRange(text, i))
                ranges.append(*range);
        }
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const TextRange& a, const TextRange& b) { return a.start < b.start; });
    QString result;
    qsizetype done = 0;
    for (const TextRange& range : std::as_const(ranges)) {
        if (range.end <= done)
            continue;
        result += QStringView(text).mid(done, std::max(range.start, done) - done);
        if (range.start >= done)
            result += range.replacement;
        done = range.end;
    }
    result += QStringView(text).mid(done);
    return result;
}
