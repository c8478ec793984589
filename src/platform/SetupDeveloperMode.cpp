/*
 * Decides whether developer mode is on by asking three sources in turn, all keyed by one switch
 * name: the environment variable, the launch arguments and the stored user default. The first that
 * reads as on wins, and a source that reads as off does not stop the later ones from being asked.
 * A test override, held under a mutex, replaces the live process readers.
 */
#include "SetupDeveloperMode.h"

#include "SharedNames.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QMutex>

const QString SetupDeveloperMode::switchName = DefaultsKey::developerMode;

namespace {
QMutex sourcesMutex;
// Set only through setSources(); empty means the live process sources are used.
std::optional<SetupDeveloperMode::Sources> overrideSources;
} // namespace

SetupDeveloperMode::Sources SetupDeveloperMode::processSources() {
    Sources sources;
    sources.environment = []() -> std::optional<QString> {
        // A variable that is set but empty is still returned, and then fails isEnabledValue, so it
        // never turns the switch on.
        if (!qEnvironmentVariableIsSet(switchName.toUtf8().constData()))
            return std::nullopt;
        return qEnvironmentVariable(switchName.toUtf8().constData());
    };
    sources.arguments = [] {
        return QCoreApplication::arguments();
    };
    sources.userDefault = [] {
        return UserDefaults::standard().value(switchName);
    };
    return sources;
}

void SetupDeveloperMode::setSources(std::optional<Sources> sources) {
    QMutexLocker lock(&sourcesMutex);
    overrideSources = std::move(sources);
}

bool SetupDeveloperMode::isEnabled() {
    std::optional<Sources> sources;
    {
        QMutexLocker lock(&sourcesMutex);
        // Copied out under the lock so the source functions run without holding it.
        sources = overrideSources;
    }
    return isEnabled(sources ? *sources : processSources());
}

bool SetupDeveloperMode::isEnabled(const Sources& sources) {
    if (sources.environment) {
        const std::optional<QString> value = sources.environment();
        if (value && isEnabledValue(*value))
            return true;
    }
    if (sources.arguments && isEnabledInLaunchArguments(sources.arguments()))
        return true;
    if (!sources.userDefault)
        return false;
    const QVariant stored = sources.userDefault();
    return stored.isValid() && isEnabledObject(stored);
}

bool SetupDeveloperMode::isEnabledValue(const QString& text) {
    static const QStringList onWords = {QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("yes"),
                                        QStringLiteral("on"), QStringLiteral("enabled")};
    // Case and surrounding space are ignored: " YES " is on, while "0", "off" and any other word
    // are off.
    return onWords.contains(text.trimmed().toLower());
}

bool SetupDeveloperMode::isEnabledInLaunchArguments(const QStringList& arguments) {
    const QStringList bareForms = {switchName, QLatin1Char('-') + switchName,
                                   QStringLiteral("--") + switchName};
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (bareForms.contains(argument))
            return i + 1 < arguments.size() ? isEnabledValue(arguments.at(i + 1)) : true;
        for (const QString& form : bareForms) {
            const QString prefix = form + QLatin1Char('=');
            if (argument.startsWith(prefix))
                return isEnabledValue(argument.mid(prefix.size()));
        }
    }
    return false;
}

bool SetupDeveloperMode::isEnabledObject(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Any non-zero number is on, so 0.5 and -1 both enable it.
        return value.toDouble() != 0.0;
    case QMetaType::QString:
        return isEnabledValue(value.toString());
    // Byte arrays and every other stored type count as off, whatever their content.
    case QMetaType::QByteArray:
    default:
        return false;
    }
}
