/*
 * Maps each dashboard colour role to a SchemeColor. Some roles return a system colour unchanged,
 * and the others return a whiteBlack value built from two numbers. dividerColor also lowers the
 * opacity of its result.
 */
#include "NativeDashboardPalette.h"

#include "SystemColors.h"

namespace NativeDashboardPalette {

using SystemColors::whiteBlack;

SchemeColor backgroundColor() {
    return SystemColors::windowBackground();
}

SchemeColor panelColor() {
    return SystemColors::panel();
}

SchemeColor borderColor() {
    return whiteBlack(0.08, 0.08);
}

SchemeColor primaryTextColor() {
    return SystemColors::primaryText();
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

// At 0.035 and 0.025 this is the faintest value here, well below the history border's 0.07 and
// 0.07.
SchemeColor historyBackgroundColor() {
    return whiteBlack(0.035, 0.025);
}

SchemeColor historyBorderColor() {
    return whiteBlack(0.07, 0.07);
}

SchemeColor accentColor() {
    return SystemColors::infoTint();
}

SchemeColor dividerColor() {
    // The system separator colour, at the dividers' opacity.
    return whiteBlack(0.16, 0.12).withOpacity(0.45);
}

} // namespace NativeDashboardPalette
