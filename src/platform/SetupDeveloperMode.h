#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

// The developer-mode switch, read afresh on every access from the environment, the launch
// arguments and the user defaults, in that order; the first source that says on decides.
class SetupDeveloperMode {
public:
    static const QString switchName; // "KOLVANE_BACKUP_DEVELOPER_MODE"

    // Where the switch is read from; the default reads the process and the standard defaults.
    struct Sources {
        std::function<std::optional<QString>()> environment;
        std::function<QStringList()> arguments;
        std::function<QVariant()> userDefault; // invalid when none is stored
    };

    static bool isEnabled();
    static bool isEnabled(const Sources& sources);
    // Replaces the process's sources (tests); nullopt restores them.
    static void setSources(std::optional<Sources> sources);
    static Sources processSources();

    static bool isEnabledValue(const QString& text);
    static bool isEnabledInLaunchArguments(const QStringList& arguments);
    static bool isEnabledObject(const QVariant& value);
};
