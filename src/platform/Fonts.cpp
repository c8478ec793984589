#include "Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>

QFont Fonts::system(qreal points, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(qRound(points));
    font.setWeight(weight);
    return font;
}

QFont Fonts::monospaced(qreal points, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(qRound(points));
    font.setWeight(weight);
    return font;
}
