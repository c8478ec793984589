/*
 * Builds the error values for configuration reading and repair. Each factory fills in a domain, a
 * numeric code, a message and ordered key-value details, and describe() flattens them into one log
 * line. File and parse errors take their code and text from the Qt object they wrap. The
 * damaged-left-in-place error is later recognized only by its domain and fixed message.
 */
#include "NativeConfigurationError.h"

#include <QFileDevice>
#include <QJsonParseError>
#include <QStringList>

NativeConfigurationError::NativeConfigurationError(const QString& domain, int code, const QString& message,
                                                   const QList<QPair<QString, QString>>& details)
    : m_domain(domain), m_code(code), m_message(message), m_details(details) {}

NativeConfigurationError NativeConfigurationError::rootIsNotObject() {
    return {configurationDomain(), 1, QStringLiteral("Configuration root is not an object.")};
}

NativeConfigurationError NativeConfigurationError::fromFile(const QFileDevice& file, const QString& path) {
    // The code is the QFileDevice::FileError value cast to int, so a device that reports no error
    // gives code 0.
    return {QStringLiteral("QFileDevice"),
            static_cast<int>(file.error()),
            file.errorString(),
            {{QStringLiteral("path"), path}}};
}

NativeConfigurationError NativeConfigurationError::notOpened(const QString& message, const QString& path) {
    return {QStringLiteral("QFileDevice"),
            static_cast<int>(QFileDevice::OpenError),
            message,
            {{QStringLiteral("path"), path}}};
}

NativeConfigurationError NativeConfigurationError::fromParse(const QJsonParseError& error) {
    return {QStringLiteral("QJsonParseError"),
            static_cast<int>(error.error),
            error.errorString(),
            {{QStringLiteral("offset"), QString::number(error.offset)}}};
}

NativeConfigurationError NativeConfigurationError::fileOperation(const QString& message,
                                                                 const QString& path) {
    return {QStringLiteral("QFileDevice"),
            static_cast<int>(QFileDevice::UnspecifiedError),
            message,
            {{QStringLiteral("path"), path}}};
}

namespace {

// The text lives in one function so that the factory and isDamagedLeftInPlace compare the same
// string; if it is edited, both change together.
QString damagedLeftInPlaceText() {
    return QStringLiteral("The damaged configuration could not be copied aside, so it was left in place.");
}

} // namespace

NativeConfigurationError NativeConfigurationError::damagedLeftInPlace(const QString& path,
                                                                      const QString& copyError,
                                                                      const QString& damage) {
    return {QStringLiteral("QFileDevice"),
            static_cast<int>(QFileDevice::UnspecifiedError),
            damagedLeftInPlaceText(),
            {{QStringLiteral("path"), path},
             {QStringLiteral("copy error"), copyError},
             {QStringLiteral("damage"), damage}}};
}

bool NativeConfigurationError::isDamagedLeftInPlace() const {
    // Recognition uses domain plus exact message, not the code, because fileOperation also uses
    // UnspecifiedError in the same domain.
    return m_domain == QStringLiteral("QFileDevice") && m_message == damagedLeftInPlaceText();
}

QString NativeConfigurationError::describe() const {
    QString text =
        QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(m_domain, QString::number(m_code), m_message);
    QStringList details;
    // Details keep insertion order: a damagedLeftInPlace error ends with UserInfo={path=…, copy
    // error=…, damage=…}, and an error with no details ends with UserInfo={}.
    for (const auto& [key, value] : m_details)
        details.append(key + QLatin1Char('=') + value);
    text += QStringLiteral(" UserInfo={") + details.join(QStringLiteral(", ")) + QLatin1Char('}');
    return text;
}
