/*
 * Builds the dashboard's badges on KitBadge. The version badge gets one fixed info-blue capsule
 * look. A status badge derives its look from its tone and rebuilds it through setLook whenever the
 * tone changes.
 */
#include "NativeDashboardBadges.h"

#include "Contrast.h"
#include "Fonts.h"

NativeDashboardVersionBadge::NativeDashboardVersionBadge(const QString& title, QWidget* parent)
    : KitBadge(title, badgeLook(), parent) {
    setObjectName(QStringLiteral("versionBadge"));
}

KitBadge::Look NativeDashboardVersionBadge::badgeLook() {
    // The same blue as the info tone.
    const SchemeColor blue = KitTones::labelColor(KitTone::info);
    Look look;
    look.font = Fonts::system(11, QFont::Bold);
    // A slightly lighter fill and border than the tone colours' 0.14 and 0.34.
    look.fillColor = blue.withOpacity(0.13);
    // The text is the blue made readable on this badge's own fill.
    look.textColor = Contrast::readableOn(blue, look.fillColor);
    look.borderColor = blue.withOpacity(0.30);
    look.horizontalPadding = 8;
    look.verticalPadding = 4;
    look.capsule = true;
    return look;
}

NativeDashboardStatusBadge::NativeDashboardStatusBadge(const QString& title, KitTone tone, QWidget* parent)
    : KitBadge(title, badgeLook(tone), parent), m_tone(tone) {
    setObjectName(QStringLiteral("statusBadge"));
}

void NativeDashboardStatusBadge::setTone(KitTone tone) {
    m_tone = tone;
    setLook(badgeLook(tone));
}

KitBadge::Look NativeDashboardStatusBadge::badgeLook(KitTone tone) {
    return statusLook(KitTones::labelColor(tone), KitTones::backgroundColor(tone),
                      KitTones::borderColor(tone));
}
