#pragma once

#include <QColor>

// Colour scheme and motion preferences as the views read them.
class Appearance {
public:
    // Dark when the palette's window colour is dark; KOLVANE_BACKUP_APPEARANCE=dark|light
    // or setOverride() forces one (tests).
    static bool isDark();
    enum class Override { None, Dark, Light };
    static void setOverride(Override value);
    // KOLVANE_BACKUP_REDUCE_MOTION=1 forces it; else the desktop's animation setting.
    static bool reduceMotion();
    // The secondary label colour of the current scheme.
    static QColor secondaryLabel();
};
