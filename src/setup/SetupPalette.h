#pragma once

#include <QColor>

#include <functional>

// The wizard's colours for one screen in one colour scheme. The welcome screen differs from
// the scan and ready screens in its card colour (dark) and its secondary text opacity.
struct SetupPalette {
    enum class Screen { welcome, scan, ready };

    QColor backgroundColor;
    QColor sidebarColor;
    QColor cardColor;
    QColor borderColor;
    QColor rowColor;
    QColor primaryTextColor;
    QColor secondaryTextColor;
    QColor redAccent;
    QColor blueAccent;
    // The accents as small texts: red on the window background, blue on the card, each moved
    // toward the primary text colour just far enough to read there.
    QColor redAccentText;
    QColor blueAccentText;

    static SetupPalette of(Screen screen, bool isDark);
    // The current scheme's palette (read afresh on every paint).
    static SetupPalette current(Screen screen);
    // One colour of a screen's palette, read afresh each time it is called.
    static std::function<QColor()> role(Screen screen, QColor SetupPalette::*member);
    // White (dark) or sRGB (0.08, 0.10, 0.12) (light), the wizard's text colour; also the colour
    // of the maker mark's "ORVELLE", which the light sidebar would swallow in white.
    static QColor textColor(bool isDark);
};
