#pragma once

#include <QFont>
#include <QString>

// The fonts of the screens, sized in the points the views specify. A view point is one pixel at
// the desktop's standard text resolution of 96 dots per inch; the fonts are made in typographic
// points, so a desktop that enlarges its text (Xft.dpi, QT_FONT_DPI) enlarges them too. Texts use
// Inter, whose widths match the sizes the screens were laid out for, and fall back to the
// desktop's UI font where it is not installed; monospaced texts keep a fixed-pitch family.
class Fonts {
public:
    static QFont system(qreal points, QFont::Weight weight = QFont::Normal);
    static QFont monospaced(qreal points, QFont::Weight weight = QFont::Normal);

    // The size of the platform's standard controls (text fields, check boxes, tabs, message
    // boxes), in view points.
    static constexpr qreal controlPoints = 13;
    // Makes `system(controlPoints)` the application's font, so that every widget the views do
    // not give a font of their own shows the same family as the kit. Call once the application
    // object exists.
    static void applyToApplication();

    // The family of `system`: Inter when installed, else the desktop's UI font family.
    static QString textFamily();
    static QString preferredFamily() { return QStringLiteral("Inter"); }
    // Tests: skip the Inter lookup, as on a machine without the font. Fonts made before keep
    // their family.
    static void setPreferredFamilyEnabled(bool enabled);
};
