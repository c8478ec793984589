/*
 * Turns the sheet's values into the URL-encoded body of the engine's save action, pairing each
 * value with its key in a fixed order and joining the encoded pairs with "&".
 */
#include "NativeProjectLibraryEditValues.h"

#include <QList>
#include <QPair>
#include <QUrl>

QByteArray NativeProjectLibraryEditValues::formBody() const {
    QList<QPair<QString, QString>> pairs;
    // An add has no index, so its body then starts with dbname.
    if (index)
        pairs.append({QStringLiteral("index"), QString::number(*index)});
    pairs.append({QStringLiteral("dbname"), name});
    pairs.append({QStringLiteral("backup_dir"), backupDestination});
    pairs.append({QStringLiteral("interval_seconds"), QString::number(intervalSeconds)});
    pairs.append({QStringLiteral("backup_time"), backupTime});
    pairs.append(
        {QStringLiteral("enabled"), isAutomationEnabled ? QStringLiteral("1") : QStringLiteral("0")});
    pairs.append({QStringLiteral("lang"), QStringLiteral("en")});

    QByteArray body;
    for (const auto& [key, value] : pairs) {
        // The separator goes before every pair but the first, so the body neither starts nor ends
        // with "&"; a name "a&b" is sent as "dbname=a%26b".
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

QString NativeProjectLibraryEditValues::formBodyString() const {
    // Percent-encoding leaves plain ASCII.
    return QString::fromLatin1(formBody());
}
