/*
 * Builds ButtonLooks for the dashboard's buttons from two recipes over a shared base: filled with
 * white text, or a tinted outline, each in a compact or a normal size.
 */
#include "NativeDashboardButtonStyles.h"

#include "Contrast.h"
#include "Fonts.h"

namespace {

ButtonLook baseLook(bool compact, int normalHorizontalPadding) {
    ButtonLook look;
    // Compact gives an 11-point font with padding of 10 by 6; normal gives a 12-point font, the
    // caller's horizontal padding and 8 vertical.
    look.font = Fonts::system(compact ? 11 : 12, QFont::Bold);
    look.horizontalPadding = compact ? 10 : normalHorizontalPadding;
    look.verticalPadding = compact ? 6 : 8;
    look.cornerRadius = 8;
    return look;
}

ButtonLook filledLook(bool compact, const QColor& fill) {
    ButtonLook look = baseLook(compact, 13);
    look.textColor = QColor(Qt::white);
    // The fill deepened toward the label colour just far enough for its white title to read.
    look.fillColor = Contrast::readable(fill, Qt::white);
    look.fillOpacity = 1.0;
    // Pressing lowers the opaque fill to 0.76 opacity.
    look.pressedFillOpacity = 0.76;
    return look;
}

ButtonLook outlineLook(bool compact, const QColor& tint, qreal pressedFillOpacity, qreal borderOpacity) {
    ButtonLook look = baseLook(compact, 12);
    // Readable even on the darker pressed fill.
    look.textColor = Contrast::readableOn(tint, SchemeColor(tint).withOpacity(pressedFillOpacity));
    look.fillColor = tint;
    look.fillOpacity = 0.12;
    look.pressedFillOpacity = pressedFillOpacity;
    look.borderColor = SchemeColor(tint).withOpacity(borderOpacity);
    look.borderWidth = 1;
    return look;
}

} // namespace

ButtonLook NativeDashboardSuccessButtonStyle::look() const {
    return filledLook(compact, SchemeColor::srgb(0.18, 0.72, 0.32));
}

ButtonLook NativeDashboardPrimaryButtonStyle::look() const {
    // Always full size, because this style has no compact flag.
    return filledLook(false, SchemeColor::srgb(0.18, 0.55, 1.00));
}

ButtonLook NativeDashboardSecondaryButtonStyle::look() const {
    // A fill of 0.12 at rest and 0.20 when pressed, with the border at 0.28 opacity.
    return outlineLook(compact, SchemeColor::srgb(0.20, 0.56, 1.00), 0.20, 0.28);
}

ButtonLook NativeDashboardDangerButtonStyle::look() const {
    // Red tint, a 0.22 pressed fill and a stronger 0.34 border than the secondary style.
    return outlineLook(compact, SchemeColor::srgb(1.00, 0.28, 0.25), 0.22, 0.34);
}
