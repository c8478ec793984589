/*
 * Maps each dashboard tone to the colours and log name used by banners, badges and cards.
 * labelColor is the base: the four coloured tones take the dark variant of their system tint, and
 * neutral takes the resolved secondary label colour. Background and border colours are that label
 * colour at 0.14 and 0.34 opacity, so all three colours of a tone stay in step.
 */
#include "NativeDashboardTone.h"

#include "SystemColors.h"

namespace NativeDashboardTones {

QColor labelColor(NativeDashboardTone tone) {
    // The four tints are the same in both schemes; only neutral follows the scheme.
    switch (tone) {
    case NativeDashboardTone::success:
        return SystemColors::successTint().dark;
    case NativeDashboardTone::info:
        return SystemColors::infoTint().dark;
    case NativeDashboardTone::attention:
        return SystemColors::attentionTint().dark;
    case NativeDashboardTone::critical:
        return SystemColors::criticalTint().dark;
    case NativeDashboardTone::neutral:
        break;
    }
    // Reached for neutral and for any value outside the named cases.
    return SystemColors::secondaryLabel().resolved();
}

QColor backgroundColor(NativeDashboardTone tone) {
    return SchemeColor::withOpacity(labelColor(tone), 0.14);
}

QColor borderColor(NativeDashboardTone tone) {
    return SchemeColor::withOpacity(labelColor(tone), 0.34);
}

QString logName(NativeDashboardTone tone) {
    switch (tone) {
    case NativeDashboardTone::success:
        return QStringLiteral("success");
    case NativeDashboardTone::info:
        return QStringLiteral("info");
    case NativeDashboardTone::attention:
        return QStringLiteral("attention");
    case NativeDashboardTone::critical:
        return QStringLiteral("critical");
    case NativeDashboardTone::neutral:
        break;
    }
    // Like labelColor, anything that is not one of the four named tones logs as neutral.
    return QStringLiteral("neutral");
}

} // namespace NativeDashboardTones
