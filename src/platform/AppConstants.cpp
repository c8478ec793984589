/*
 * Supplies the version texts and the link addresses. Version values are read from the bundle info
 * with fallbacks. Each result is cached in a function-local static, so the lookup runs once per
 * process. The URLs come from build-time macros, and the build stops when KVB_MAKER_URL is
 * missing.
 */
#include "AppConstants.h"

#include "Resources.h"

#include <QLocale>

#ifndef KVB_MAKER_URL
#error "KVB_MAKER_URL must be set by the build"
#endif

namespace {

// For example, 101.0 gives "101" and 1.5 gives "1.5".
QString numberText(double number) {
    // The decimal text of the number: whole numbers without a fraction, others as written.
    if (number == static_cast<double>(static_cast<long long>(number)) && qAbs(number) < 1e15)
        return QString::number(static_cast<long long>(number));
    return QString::number(number, 'g', 17);
}

QString bundleValue(const char* key, const char* fallback) {
    return AppConstants::bundleString(Resources::infoValue(QString::fromLatin1(key)),
                                      QString::fromLatin1(fallback));
}

} // namespace

QString AppConstants::bundleString(const QJsonValue& value, const QString& fallback) {
    // A blank or whitespace-only string is not a number either, so it yields the fallback.
    if (value.isString() && !value.toString().trimmed().isEmpty())
        return value.toString();
    if (value.isDouble())
        return numberText(value.toDouble());
    return fallback;
}

QString AppConstants::appVersion() {
    // The static is initialised once, on the first call, and later calls return the cached text.
    static const QString value = bundleValue("CFBundleShortVersionString", "1.0.0");
    return value;
}

QString AppConstants::buildNumber() {
    static const QString value = bundleValue("CFBundleVersion", "101");
    return value;
}

QString AppConstants::versionDisplay() {
    // With both fallbacks in use this reads "1.0.0 (Build 101)".
    static const QString value = appVersion() + QStringLiteral(" (Build ") + buildNumber() + QLatin1Char(')');
    return value;
}

QUrl AppConstants::orvelleLabsURL() {
    static const QUrl value(QStringLiteral(KVB_MAKER_URL));
    return value;
}

QUrl AppConstants::manualURL() {
    static const QUrl value(QStringLiteral(KVB_MANUAL_URL));
    return value;
}

QUrl AppConstants::thirdPartyLicensesURL() {
    static const QUrl value(QStringLiteral(KVB_LICENSES_URL));
    return value;
}
