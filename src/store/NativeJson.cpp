/*
 * Reads JSON numbers and kinds for the configuration code. It tells integers from doubles by the
 * variant type Qt stores and turns doubles into integers only when they fit 64 bits. It parses
 * strict signed decimal text, using negative accumulation so that the minimum value is accepted.
 * It also formats numbers as digits or in shortest round-trip form.
 */
#include "NativeJson.h"

#include <QVariant>

#include <cmath>

namespace NativeJson {

bool isInteger(const QJsonValue& value) {
    // A value parsed from an integer literal converts to a LongLong variant; any other number
    // converts to a double variant.
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

std::optional<qint64> truncatedInteger(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    const double whole = std::trunc(value);
    // 2^63 is exactly representable; every double below it converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    // Truncation happens before the range check, so 3.9 gives 3, -3.9 gives -3, and 9.3e18 gives
    // none.
    if (whole < -limit || whole >= limit)
        return std::nullopt;
    return static_cast<qint64>(whole);
}

std::optional<qint64> parseSignedInteger(const QString& text) {
    qsizetype position = 0;
    bool negative = false;
    if (position < text.size() && (text[position] == u'+' || text[position] == u'-')) {
        negative = text[position] == u'-';
        ++position;
    }
    // Rejects an empty string and a lone sign.
    if (position == text.size())
        return std::nullopt;
    // Accumulated as a negative number so that the minimum value fits.
    qint64 value = 0;
    for (; position < text.size(); ++position) {
        const char16_t c = text[position].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Exact overflow test: C++ division rounds the negative bound toward zero. With value
        // -922337203685477580, digit 8 passes and reaches the minimum, while digit 9 fails.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart, so "9223372036854775808" is rejected unless it is
    // negative.
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

QString shortestText(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString numberText(const QJsonValue& value) {
    // Integers print all their digits, since the double form would round values above 2^53.
    if (isInteger(value))
        return QString::number(value.toInteger());
    return shortestText(value.toDouble());
}

QString kindName(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Object:
        return QStringLiteral("object");
    case QJsonValue::Array:
        return QStringLiteral("array");
    case QJsonValue::String:
        return QStringLiteral("string");
    case QJsonValue::Double:
        return QStringLiteral("number");
    case QJsonValue::Bool:
        return QStringLiteral("boolean");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        break;
    }
    // Undefined and any other type end here.
    return QStringLiteral("undefined");
}

} // namespace NativeJson
