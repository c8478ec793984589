#include "SetupPalette.h"

#include "Appearance.h"

namespace {

QColor rgb(float red, float green, float blue, float opacity = 1.0f) {
    return QColor::fromRgbF(red, green, blue, opacity);
}

QColor white(float opacity) {
    return rgb(1, 1, 1, opacity);
}

QColor black(float opacity) {
    return rgb(0, 0, 0, opacity);
}

} // namespace

SetupPalette SetupPalette::of(Screen screen, bool isDark) {
    const bool welcome = screen == Screen::welcome;
    SetupPalette palette;
    palette.backgroundColor = isDark ? rgb(0.02f, 0.05f, 0.07f) : rgb(0.94f, 0.96f, 0.97f);
    palette.sidebarColor = isDark ? rgb(0.035f, 0.07f, 0.09f) : rgb(0.90f, 0.93f, 0.95f);
    if (isDark)
        palette.cardColor = welcome ? rgb(0.045f, 0.075f, 0.09f, 0.95f) : white(0.045f);
    else
        palette.cardColor = white(0.72f);
    palette.borderColor = isDark ? white(0.08f) : black(0.08f);
    palette.rowColor = isDark ? white(0.035f) : black(0.025f);
    palette.primaryTextColor = textColor(isDark);
    if (welcome)
        palette.secondaryTextColor = isDark ? white(0.72f) : black(0.66f);
    else
        palette.secondaryTextColor = isDark ? white(0.68f) : black(0.62f);
    palette.redAccent = rgb(0.94f, 0.08f, 0.10f);
    palette.blueAccent = rgb(0.18f, 0.55f, 1.0f);
    return palette;
}

SetupPalette SetupPalette::current(Screen screen) {
    return of(screen, Appearance::isDark());
}

QColor SetupPalette::textColor(bool isDark) {
    return isDark ? white(1) : rgb(0.08f, 0.10f, 0.12f);
}

std::function<QColor()> SetupPalette::role(Screen screen, QColor SetupPalette::*member) {
    return [screen, member] {
        return current(screen).*member;
    };
}
