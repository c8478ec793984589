#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// Small helpers shared by the implementation files of the detection service.
namespace SetupDetectionSupport {

// Joins a path and one more component with exactly one slash between them.
inline QString joinPath(const QString& base, const QString& component) {
    if (base.endsWith(QLatin1Char('/')))
        return base + component;
    return base + QLatin1Char('/') + component;
}

// "true" or "false", as the detection log writes flags.
inline QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The number of entries of `libraries` when it is a list whose every entry is an object, else 0.
inline int objectLibraryCount(const QJsonObject& object) {
    const QJsonValue libraries = object.value(QStringLiteral("libraries"));
    if (!libraries.isArray())
        return 0;
    const QJsonArray list = libraries.toArray();
    for (const QJsonValue& entry : list) {
        if (!entry.isObject())
            return 0;
    }
    return static_cast<int>(list.size());
}

// An optional sign and decimal digits only, within the 64-bit range; nothing else reads.
inline std::optional<qint64> parseSignedInteger(const QString& text) {
    const qsizetype start = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.size() <= start)
        return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace SetupDetectionSupport
