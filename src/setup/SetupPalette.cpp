/*
 * Builds the wizard's colours for one screen and one scheme from fixed sRGB values and the
 * system's scheme-resolved colours. current and role read the active scheme again on every call,
 * so a caller holding a role function gets the right colour after a scheme change.
 */
#include "SetupPalette.h"

#include "Appearance.h"
#include "Contrast.h"
#include "SystemColors.h"

namespace {

QColor rgb(float red, float green, float blue, float opacity = 1.0f) {
    return QColor::fromRgbF(red, green, blue, opacity);
}

QColor whiteBlack(bool isDark, qreal darkOpacity, qreal lightOpacity) {
    return SystemColors::whiteBlack(darkOpacity, lightOpacity).resolved(isDark);
}

} // namespace

SetupPalette SetupPalette::of(Screen screen, bool isDark) {
    const bool welcome = screen == Screen::welcome;
    SetupPalette palette;
    palette.backgroundColor = isDark ? rgb(0.02f, 0.05f, 0.07f) : rgb(0.94f, 0.96f, 0.97f);
    palette.sidebarColor = isDark ? rgb(0.035f, 0.07f, 0.09f) : rgb(0.90f, 0.93f, 0.95f);
    // In dark mode the welcome card is a blue-grey at 95% alpha while the scan and ready cards are
    // white at 4.5%; light mode uses white at 72% on every screen.
    if (isDark)
        palette.cardColor = welcome ? rgb(0.045f, 0.075f, 0.09f, 0.95f) : whiteBlack(true, 0.045, 0);
    else
        palette.cardColor = SchemeColor::srgb(1, 1, 1, 0.72);
    palette.borderColor = whiteBlack(isDark, 0.08, 0.08);
    palette.rowColor = whiteBlack(isDark, 0.035, 0.025);
    palette.primaryTextColor = textColor(isDark);
    if (welcome)
        palette.secondaryTextColor = whiteBlack(isDark, 0.72, 0.66);
    else
        palette.secondaryTextColor = whiteBlack(isDark, 0.68, 0.62);
    palette.redAccent = SystemColors::brandRed().resolved(isDark);
    palette.blueAccent = SystemColors::brandBlue().resolved(isDark);
    palette.redAccentText = Contrast::readable(palette.redAccent, palette.backgroundColor);
    // The welcome card is translucent and lies over its own soft shadow, so what shows through
    // varies: the headings are made readable on the scheme's hardest surface.
    palette.blueAccentText = Contrast::readable(palette.blueAccent, Contrast::hardestSurface(isDark));
    return palette;
}

SetupPalette SetupPalette::current(Screen screen) {
    return of(screen, Appearance::isDark());
}

QColor SetupPalette::textColor(bool isDark) {
    return SystemColors::primaryText().resolved(isDark);
}

// The member pointer chooses the field: role(Screen::scan, &SetupPalette::borderColor) rebuilds
// the scan palette on each call and returns its border colour.
std::function<QColor()> SetupPalette::role(Screen screen, QColor SetupPalette::*member) {
    return [screen, member] {
        return current(screen).*member;
    };
}
