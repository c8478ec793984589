/*
 * Reads, checks, normalises and writes the shared configuration file, which must hold a JSON
 * object. readConfigurationObject opens the file as a regular file, parses it and requires an
 * object root; it stops at the first failure and reports it through the optional error.
 * configurationShapeErrors only reports wrong types under the three known keys and changes
 * nothing. normalizedConfiguration adds missing keys and drops config_error. Both
 * configurationFileBytes and writeConfigurationObject pass the normalised object to
 * SharedConfigurationWriter, so whatever is written is normalised first.
 */
#include "NativeDashboardStore.h"

#include "JsonReader.h"
#include "NativeJson.h"
#include "RegularFile.h"
#include "SharedConfigurationWriter.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// The four top-level keys this code knows; any other key passes through reading, checking and
// normalising unchanged.
const QString configVersionKey = QStringLiteral("config_version");
const QString librariesKey = QStringLiteral("libraries");
const QString emailAlertsKey = QStringLiteral("email_alerts");
const QString configErrorKey = QStringLiteral("config_error");

// Entries named one by one in the shape errors; few enough that all errors fit a shown list.
constexpr qsizetype listedEntryErrors = 20;

} // namespace

// Each stage (open, read, parse, root type) fills `error` only when the caller gave one, then
// returns none; later stages never overwrite an earlier failure.
std::optional<QJsonObject> NativeDashboardStore::readConfigurationObject(const QString& path,
                                                                         NativeConfigurationError* error) {
    QFile file(path);
    QString openError;
    if (!RegularFile::openForReading(file, &openError)) {
        if (error)
            *error = NativeConfigurationError::notOpened(openError, path);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // A read failure after a successful open is checked separately, so a partly read file is never
    // parsed.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = NativeConfigurationError::fromFile(file, path);
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = JsonReader::parse(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = NativeConfigurationError::fromParse(parseError);
        return std::nullopt;
    }
    // Valid JSON whose root is an array or a scalar is still refused.
    if (!document.isObject()) {
        if (error)
            *error = NativeConfigurationError::rootIsNotObject();
        return std::nullopt;
    }
    return document.object();
}

QStringList NativeDashboardStore::configurationShapeErrors(const QJsonObject& configuration) {
    QStringList errors;
    // An absent config_version is not an error; a present one that gives no version, such as "abc"
    // or -1, is.
    if (configuration.contains(configVersionKey) &&
        !configVersionValue(configuration.value(configVersionKey)))
        errors.append(QStringLiteral("config_version must be a supported number."));
    if (configuration.contains(librariesKey)) {
        const QJsonValue libraries = configuration.value(librariesKey);
        // A libraries value that is not a list returns at once, so email_alerts is not checked in
        // that case.
        if (!libraries.isArray()) {
            errors.append(QStringLiteral("libraries must be a list."));
            return errors;
        }
        // Every error is logged and may be shown: past the first few, the rest are only counted.
        const QJsonArray entries = libraries.toArray();
        qsizetype nonObjects = 0;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // The counter only grows for non-objects, because of the short-circuit. Example: 25
            // non-object entries give 20 indexed lines and then "5 more entries of libraries must
            // be objects.".
            if (!entries.at(i).isObject() && ++nonObjects <= listedEntryErrors)
                errors.append(QStringLiteral("libraries[%1] must be an object.").arg(i));
        }
        if (nonObjects > listedEntryErrors)
            errors.append(QStringLiteral("%1 more entries of libraries must be objects.")
                              .arg(nonObjects - listedEntryErrors));
    }
    if (configuration.contains(emailAlertsKey) && !configuration.value(emailAlertsKey).isObject())
        errors.append(QStringLiteral("email_alerts must be an object."));
    return errors;
}

// Accepts a JSON integer, a JSON double or a string that parses as a signed integer after
// trimming, so " 3 " gives 3. Booleans, null, arrays and objects give none, and so does any
// negative result; 0 passes here.
std::optional<qint64> NativeDashboardStore::configVersionValue(const QJsonValue& value) {
    std::optional<qint64> version;
    if (NativeJson::isInteger(value))
        version = value.toInteger();
    else if (value.isDouble())
        version = NativeJson::truncatedInteger(value.toDouble());
    else if (value.isString())
        version = NativeJson::parseSignedInteger(value.toString().trimmed());
    if (version && *version < 0)
        return std::nullopt;
    return version;
}

bool NativeDashboardStore::isNumericConfigVersion(const QJsonValue& value) {
    return value.isDouble();
}

bool NativeDashboardStore::isBooleanValue(const QJsonValue& value) {
    return value.isBool();
}

QJsonObject NativeDashboardStore::normalizedConfiguration(const QJsonObject& configuration) {
    QJsonObject normalized = configuration;
    const QJsonValue version = normalized.value(configVersionKey);
    const std::optional<qint64> versionValue = configVersionValue(version);
    // The version is kept only when it is a JSON number of at least 1. The string "3", the number
    // 0 or a missing value are all replaced by the number 1.
    if (!(versionValue && *versionValue >= 1 && isNumericConfigVersion(version)))
        normalized.insert(configVersionKey, qint64(1));
    // Only missing keys are filled in; a libraries or email_alerts value of the wrong type is kept
    // as it is.
    if (!normalized.contains(librariesKey))
        normalized.insert(librariesKey, QJsonArray());
    if (!normalized.contains(emailAlertsKey))
        normalized.insert(emailAlertsKey, defaultEmailAlerts());
    // config_error is always dropped, so writeConfigurationObject never writes it to the file.
    normalized.remove(configErrorKey);
    return normalized;
}

QByteArray NativeDashboardStore::configurationFileBytes(const QJsonObject& configuration) {
    return SharedConfigurationWriter::fileBytes(normalizedConfiguration(configuration));
}

bool NativeDashboardStore::writeConfigurationObject(const QJsonObject& configuration,
                                                    NativeConfigurationError* error) {
    const QString path = configurationURL();
    // Shares the lock of a writer this thread already holds (the startup validation's).
    const SharedConfigurationWriter writer(path);
    QString message;
    if (writer.write(normalizedConfiguration(configuration), &message))
        return true;
    // The writer's message is paired with the path of the file it refused to write.
    if (error)
        *error = NativeConfigurationError::fileOperation(message, path);
    return false;
}

QJsonObject NativeDashboardStore::defaultConfiguration(const std::optional<QString>& configError) {
    QJsonObject configuration{
        {configVersionKey, qint64(1)},
        {librariesKey, QJsonArray()},
        {emailAlertsKey, defaultEmailAlerts()},
    };
    // writeConfigurationObject strips this key, so only readers of the returned object ever see
    // it.
    if (configError)
        configuration.insert(configErrorKey, *configError);
    return configuration;
}

QJsonObject NativeDashboardStore::defaultEmailAlerts() {
    // Alerts are off by default, with blank addresses and credentials, port 587 with TLS on, and
    // an empty last_sent object.
    return QJsonObject{
        {QStringLiteral("enabled"), false},
        {QStringLiteral("recipient"), QString()},
        {QStringLiteral("sender"), QString()},
        {QStringLiteral("smtp_server"), QString()},
        {QStringLiteral("smtp_port"), qint64(587)},
        {QStringLiteral("smtp_user"), QString()},
        {QStringLiteral("smtp_password"), QString()},
        {QStringLiteral("use_tls"), true},
        {QStringLiteral("free_space_multiplier"), 1.25},
        {QStringLiteral("min_free_gb"), qint64(10)},
        {QStringLiteral("last_sent"), QJsonObject()},
    };
}
