#pragma once

#include <QJsonValue>
#include <QString>
#include <QUrl>

// Version texts and the maker's link addresses, each computed once on first use.
class AppConstants {
public:
    static QString appVersion();
    static QString buildNumber();
    // "<version> (Build <build>)".
    static QString versionDisplay();
    static QUrl orvelleLabsURL();
    static QUrl manualURL();
    static QUrl thirdPartyLicensesURL();

    // Text of an Info.json value: non-blank text unchanged, a number as its decimal text,
    // anything else the fallback.
    static QString bundleString(const QJsonValue& value, const QString& fallback);
};
