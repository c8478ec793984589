#pragma once

#include <QFont>
#include <QString>

// The fonts of the screens, sized in points as the views specify them (one point is one pixel
// here). Texts use Inter, whose widths match the sizes the screens were laid out for, and fall
// back to the desktop's UI font where it is not installed; monospaced texts keep a fixed-pitch
// family.
class Fonts {
public:
    static QFont system(qreal points, QFont::Weight weight = QFont::Normal);
    static QFont monospaced(qreal points, QFont::Weight weight = QFont::Normal);

    // The family of `system`: Inter when installed, else the desktop's UI font family.
    static QString textFamily();
    static QString preferredFamily() { return QStringLiteral("Inter"); }
    // Tests: skip the Inter lookup, as on a machine without the font. Fonts made before keep
    // their family.
    static void setPreferredFamilyEnabled(bool enabled);
};
