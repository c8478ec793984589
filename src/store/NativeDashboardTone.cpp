#include "NativeDashboardTone.h"

#include "Appearance.h"

namespace NativeDashboardTones {

QColor labelColor(NativeDashboardTone tone) {
    switch (tone) {
    case NativeDashboardTone::success:
        return QColor::fromRgbF(0.24f, 0.92f, 0.42f);
    case NativeDashboardTone::info:
        return QColor::fromRgbF(0.20f, 0.56f, 1.00f);
    case NativeDashboardTone::attention:
        return QColor::fromRgbF(1.00f, 0.63f, 0.18f);
    case NativeDashboardTone::critical:
        return QColor::fromRgbF(1.00f, 0.28f, 0.25f);
    case NativeDashboardTone::neutral:
        break;
    }
    return Appearance::secondaryLabel();
}

static QColor withOpacity(QColor color, float opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

QColor backgroundColor(NativeDashboardTone tone) {
    return withOpacity(labelColor(tone), 0.14f);
}

QColor borderColor(NativeDashboardTone tone) {
    return withOpacity(labelColor(tone), 0.34f);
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
    return QStringLiteral("neutral");
}

} // namespace NativeDashboardTones
