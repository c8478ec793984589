/*
 * Returns each shared colour as a SchemeColor built fresh on every call. Braced pairs give the
 * dark-scheme value first and the light-scheme value second, as whiteBlack's (darkOpacity,
 * lightOpacity) order and its white/black values show. A single sRGB value is used for both
 * schemes.
 */
#include "SystemColors.h"

namespace SystemColors {

SchemeColor green() {
    return {QColor(50, 215, 75), QColor(40, 205, 65)};
}

SchemeColor blue() {
    return {QColor(10, 132, 255), QColor(0, 122, 255)};
}

SchemeColor red() {
    return {QColor(255, 69, 58), QColor(255, 59, 48)};
}

SchemeColor orange() {
    return {QColor(255, 159, 10), QColor(255, 149, 0)};
}

SchemeColor gray() {
    return {QColor(152, 152, 157), QColor(142, 142, 147)};
}

SchemeColor label() {
    return {SchemeColor::srgb(1, 1, 1, 0.85), SchemeColor::srgb(0, 0, 0, 0.85)};
}

SchemeColor secondaryLabel() {
    return {SchemeColor::srgb(0.92, 0.92, 0.96, 0.6), SchemeColor::srgb(0.24, 0.24, 0.26, 0.76)};
}

SchemeColor successTint() {
    return SchemeColor::srgb(0.24, 0.92, 0.42);
}

SchemeColor infoTint() {
    return SchemeColor::srgb(0.20, 0.56, 1.00);
}

SchemeColor attentionTint() {
    return SchemeColor::srgb(1.00, 0.63, 0.18);
}

SchemeColor criticalTint() {
    return SchemeColor::srgb(1.00, 0.28, 0.25);
}

SchemeColor brandBlue() {
    return SchemeColor::srgb(0.18, 0.55, 1.0);
}

SchemeColor brandRed() {
    return SchemeColor::srgb(0.94, 0.08, 0.10);
}

SchemeColor windowBackground() {
    return {SchemeColor::srgb(0.02, 0.05, 0.07), SchemeColor::srgb(0.95, 0.97, 0.98)};
}

SchemeColor panel() {
    return {SchemeColor::srgb(0.07, 0.10, 0.12), SchemeColor::srgb(1, 1, 1)};
}

SchemeColor primaryText() {
    return {SchemeColor::srgb(1, 1, 1), SchemeColor::srgb(0.08, 0.10, 0.12)};
}

// Opacities pass through unchanged: whiteBlack(0.1, 0.06) gives white at 10% in dark and black at
// 6% in light.
SchemeColor whiteBlack(qreal darkOpacity, qreal lightOpacity) {
    return {SchemeColor::srgb(1, 1, 1, darkOpacity), SchemeColor::srgb(0, 0, 0, lightOpacity)};
}

} // namespace SystemColors
