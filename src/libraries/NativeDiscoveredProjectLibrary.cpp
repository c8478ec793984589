/*
 * Maps a discovered library's two flags to its status label and tone, and parses a library from
 * one JSON record.
 */
#include "NativeDiscoveredProjectLibrary.h"

// Already Added takes precedence over Needs Attention when both flags are set; the tone follows
// the same order.
QString NativeDiscoveredProjectLibrary::statusLabel() const {
    if (alreadyAdded)
        return QStringLiteral("Already Added");
    if (needsAttention)
        return QStringLiteral("Needs Attention");
    return QStringLiteral("Available");
}

NativeDashboardTone NativeDiscoveredProjectLibrary::statusTone() const {
    if (alreadyAdded)
        return NativeDashboardTone::neutral;
    if (needsAttention)
        return NativeDashboardTone::attention;
    return NativeDashboardTone::success;
}

std::optional<NativeDiscoveredProjectLibrary>
NativeDiscoveredProjectLibrary::fromRecord(const QJsonObject& record) {
    const QJsonValue name = record.value(QStringLiteral("name"));
    const QJsonValue alreadyAdded = record.value(QStringLiteral("already_added"));
    const QJsonValue needsAttention = record.value(QStringLiteral("needs_attention"));
    // A missing key or a wrong type rejects the whole record; for example, already_added given as
    // the string "true" yields none.
    if (!name.isString() || !alreadyAdded.isBool() || !needsAttention.isBool())
        return std::nullopt;
    return NativeDiscoveredProjectLibrary{name.toString(), alreadyAdded.toBool(), needsAttention.toBool()};
}
