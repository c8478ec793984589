#pragma once

#include "NativeProjectLibrarySource.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The parsed configuration root as the dashboard reads it: the object entries of "libraries"
// in file order (a source's position is the library's index) and a non-blank "config_error".
struct NativeDashboardConfiguration {
    NativeDashboardConfiguration() = default;
    explicit NativeDashboardConfiguration(const QJsonObject& object);

    QList<NativeProjectLibrarySource> libraries;
    std::optional<QString> configError;
};
