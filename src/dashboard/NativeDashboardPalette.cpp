#include "NativeDashboardPalette.h"

namespace NativeDashboardPalette {

namespace {

SchemeColor whiteBlack(qreal darkOpacity, qreal lightOpacity) {
    return {SchemeColor::srgb(1, 1, 1, darkOpacity), SchemeColor::srgb(0, 0, 0, lightOpacity)};
}

} // namespace

SchemeColor backgroundColor() {
    return {SchemeColor::srgb(0.02, 0.05, 0.07), SchemeColor::srgb(0.95, 0.97, 0.98)};
}

SchemeColor panelColor() {
    return {SchemeColor::srgb(0.07, 0.10, 0.12), SchemeColor::srgb(1, 1, 1)};
}

SchemeColor borderColor() {
    return whiteBlack(0.08, 0.08);
}

SchemeColor primaryTextColor() {
    return {SchemeColor::srgb(1, 1, 1), SchemeColor::srgb(0.08, 0.10, 0.12)};
}

SchemeColor secondaryTextColor() {
    return whiteBlack(0.64, 0.58);
}

SchemeColor sheetSecondaryTextColor() {
    return whiteBlack(0.62, 0.58);
}

SchemeColor metricSecondaryTextColor() {
    return whiteBlack(0.55, 0.55);
}

SchemeColor historySecondaryTextColor() {
    return whiteBlack(0.58, 0.56);
}

SchemeColor historyBackgroundColor() {
    return whiteBlack(0.035, 0.025);
}

SchemeColor historyBorderColor() {
    return whiteBlack(0.07, 0.07);
}

SchemeColor accentColor() {
    return SchemeColor(SchemeColor::srgb(0.20, 0.56, 1.00));
}

SchemeColor dividerColor() {
    // The system separator colour, at the dividers' opacity.
    return whiteBlack(0.16, 0.12).withOpacity(0.45);
}

} // namespace NativeDashboardPalette
