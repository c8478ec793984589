#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// Small readings of JSON values shared by the configuration file code and the library model.
// Qt keeps a number parsed from an integer literal as a 64-bit integer and every other number
// as a double; both report isDouble(), so the integer form is told apart here.
namespace NativeJson {

// True for a number stored as a 64-bit integer.
bool isInteger(const QJsonValue& value);
// The integer part of a finite double (rounding toward zero) when it fits a signed 64-bit
// integer; none for NaN, infinities and values out of range.
std::optional<qint64> truncatedInteger(double value);
// An optional "+" or "-" followed by one or more ASCII digits, nothing else, within the signed
// 64-bit range. No trimming: callers trim where their rule says so.
std::optional<qint64> parseSignedInteger(const QString& text);
// The shortest decimal text that reads back as the same double (2.5, 1e+20).
QString shortestText(double value);
// The decimal text of a number: integers as their digits, other numbers in shortest form.
QString numberText(const QJsonValue& value);
// A word for the value's JSON kind ("object", "array", "string", "number", "boolean", "null").
QString kindName(const QJsonValue& value);

} // namespace NativeJson
