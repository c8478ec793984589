#pragma once

#include "SetupDeveloperMode.h"

// Turns developer mode on or off for this process, whatever its environment says.
inline void setDeveloperMode(bool on) {
    SetupDeveloperMode::Sources sources;
    sources.environment = [on] {
        return std::optional<QString>(on ? "1" : "0");
    };
    sources.arguments = [] {
        return QStringList();
    };
    sources.userDefault = [] {
        return QVariant();
    };
    SetupDeveloperMode::setSources(sources);
}
