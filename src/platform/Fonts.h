#pragma once

#include <QFont>

// System fonts sized in points as the views specify them (one point is one pixel here).
class Fonts {
public:
    static QFont system(qreal points, QFont::Weight weight = QFont::Normal);
    static QFont monospaced(qreal points, QFont::Weight weight = QFont::Normal);
};
