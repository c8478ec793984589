#include "SetupSystemColors.h"

#include "Appearance.h"

namespace {

QColor pick(QColor light, QColor dark) {
    return Appearance::isDark() ? dark : light;
}

} // namespace

namespace SetupSystemColors {

QColor green() {
    return pick(QColor(52, 199, 89), QColor(48, 209, 88));
}

QColor red() {
    return pick(QColor(255, 59, 48), QColor(255, 69, 58));
}

QColor blue() {
    return pick(QColor(0, 122, 255), QColor(10, 132, 255));
}

QColor orange() {
    return pick(QColor(255, 149, 0), QColor(255, 159, 10));
}

QColor gray() {
    return QColor(142, 142, 147);
}

QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

} // namespace SetupSystemColors
