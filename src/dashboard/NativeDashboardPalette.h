#pragma once

#include "SchemeColor.h"

// The dashboard screen's colours per scheme, shared by the screen, the library cards, the
// information sheet and the empty state.
namespace NativeDashboardPalette {

// Window background behind the scroll view, and the information sheet's background.
SchemeColor backgroundColor();
// Action bar, library cards and the empty state.
SchemeColor panelColor();
SchemeColor borderColor();
SchemeColor primaryTextColor();
// "Made by", the section subtitle and the footer.
SchemeColor secondaryTextColor();
// The information sheet's and the empty state's secondary text.
SchemeColor sheetSecondaryTextColor();
// A metric cell's title.
SchemeColor metricSecondaryTextColor();
// The backup history box and its rows.
SchemeColor historySecondaryTextColor();
SchemeColor historyBackgroundColor();
SchemeColor historyBorderColor();
// The blue of links, disclosure tints and the information sheet's icon.
SchemeColor accentColor();
// A divider line, drawn at opacity 0.45.
SchemeColor dividerColor();

} // namespace NativeDashboardPalette
