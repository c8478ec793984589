/*
 * Reads one JSON object of the libraries list into the optional fields of
 * NativeProjectLibrarySource through four coercers that accept neighbouring JSON kinds: numbers
 * and booleans become text, numeric strings become integers or doubles, and words such as "yes" or
 * "off" become booleans. A key that is missing or null, an array or object, or a value a coercer
 * cannot read leaves its field without a value, and the caller then fills its defaults.
 */
#include "NativeProjectLibrarySource.h"

#include "NativeJson.h"

#include <charconv>

NativeProjectLibrarySource::NativeProjectLibrarySource(const QJsonObject& object)
    : dbname(stringValue(object.value(QStringLiteral("dbname")))),
      backup_dir(stringValue(object.value(QStringLiteral("backup_dir")))),
      interval_seconds(intValue(object.value(QStringLiteral("interval_seconds")))),
      backup_time(stringValue(object.value(QStringLiteral("backup_time")))),
      enabled(boolValue(object.value(QStringLiteral("enabled")))),
      last_backup_status(stringValue(object.value(QStringLiteral("last_backup_status")))),
      last_backup_status_at(stringValue(object.value(QStringLiteral("last_backup_status_at")))),
      last_backup_error(stringValue(object.value(QStringLiteral("last_backup_error")))),
      last_backup_finished(stringValue(object.value(QStringLiteral("last_backup_finished")))),
      last_duration_seconds(doubleValue(object.value(QStringLiteral("last_duration_seconds")))),
      avg_duration_seconds(doubleValue(object.value(QStringLiteral("avg_duration_seconds")))) {}

std::optional<QString> NativeProjectLibrarySource::stringValue(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        // A whole number prints without a fraction, so 3.0 gives "3"; the second test catches
        // whole doubles that isInteger does not accept, and only a true fraction such as 2.5 uses
        // shortestText.
        if (NativeJson::isInteger(value))
            return QString::number(value.toInteger());
        const double number = value.toDouble();
        const std::optional<qint64> whole = NativeJson::truncatedInteger(number);
        if (whole && static_cast<double>(*whole) == number)
            return QString::number(*whole);
        return NativeJson::shortestText(number);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return std::nullopt;
}

std::optional<qint64> NativeProjectLibrarySource::intValue(const QJsonValue& value) {
    if (NativeJson::isInteger(value))
        return value.toInteger();
    if (value.isDouble())
        return NativeJson::truncatedInteger(value.toDouble());
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    // The text is trimmed first, so " 3600 " reads as 3600.
    if (value.isString())
        return NativeJson::parseSignedInteger(value.toString().trimmed());
    return std::nullopt;
}

std::optional<bool> NativeProjectLibrarySource::boolValue(const QJsonValue& value) {
    if (value.isBool())
        return value.toBool();
    // Any nonzero number, 0.5 or -1 included, counts as true.
    if (value.isDouble())
        return value.toDouble() != 0.0;
    if (!value.isString())
        return std::nullopt;
    // Case and surrounding spaces are ignored, so " Yes " is true; any other word, such as
    // "enabled", gives no value.
    const QString text = value.toString().trimmed().toLower();
    if (text == u"1" || text == u"true" || text == u"yes" || text == u"on")
        return true;
    if (text == u"0" || text == u"false" || text == u"no" || text == u"off")
        return false;
    return std::nullopt;
}

std::optional<double> NativeProjectLibrarySource::doubleValue(const QJsonValue& value) {
    if (value.isDouble())
        return value.toDouble();
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    if (!value.isString())
        return std::nullopt;
    // Read in the C locale whatever the process locale is; the whole text must be a number.
    QByteArray text = value.toString().trimmed().toLatin1();
    // std::from_chars does not accept a leading "+", so one is dropped: "+2.5" gives 2.5, while
    // "+-1" and "++1" keep both signs and fail.
    if (text.startsWith('+') && !text.startsWith("+-") && !text.startsWith("++"))
        text.remove(0, 1);
    if (text.isEmpty())
        return std::nullopt;
    double number = 0;
    const char* end = text.constData() + text.size();
    const auto [position, error] = std::from_chars(text.constData(), end, number);
    // The whole text must be consumed, so "12abc" stops at "a" and fails; a number out of the
    // double range fails on its error code.
    if (error != std::errc() || position != end)
        return std::nullopt;
    return number;
}
