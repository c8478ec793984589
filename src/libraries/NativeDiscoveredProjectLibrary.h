#pragma once

#include "NativeDashboardTone.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

// One Project Library that a discovery scan reported; identified by its name as reported.
struct NativeDiscoveredProjectLibrary {
    QString name;
    bool alreadyAdded = false;
    bool needsAttention = false;

    QString id() const { return name; }
    // "Already Added", "Needs Attention" or "Available".
    QString statusLabel() const;
    NativeDashboardTone statusTone() const;

    // From a record with the keys "name", "already_added" and "needs_attention", each required
    // and of its type; none otherwise.
    static std::optional<NativeDiscoveredProjectLibrary> fromRecord(const QJsonObject& record);

    bool operator==(const NativeDiscoveredProjectLibrary&) const = default;
};

Q_DECLARE_METATYPE(NativeDiscoveredProjectLibrary)
