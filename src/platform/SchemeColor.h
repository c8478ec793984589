#pragma once

#include <QColor>

#include <functional>

class QObject;
class QWidget;

// A colour given per colour scheme (sRGB with opacity), resolved when it is drawn so that a
// scheme switch at run time only needs a repaint.
struct SchemeColor {
    QColor dark;
    QColor light;

    SchemeColor() = default;
    // The same colour in both schemes.
    SchemeColor(const QColor& both) : dark(both), light(both) {}
    SchemeColor(const QColor& darkColor, const QColor& lightColor) : dark(darkColor), light(lightColor) {}

    // An sRGB colour from components in 0...1, as the views give them.
    static QColor srgb(qreal red, qreal green, qreal blue, qreal opacity = 1.0);

    // The colour of the current scheme (Appearance::isDark()).
    QColor resolved() const;
    QColor resolved(bool darkScheme) const { return darkScheme ? dark : light; }
    // Both colours with their opacity multiplied by the factor.
    SchemeColor withOpacity(qreal factor) const;
    // `color` with its opacity multiplied by the factor.
    static QColor withOpacity(QColor color, qreal factor);
    bool isValid() const { return dark.isValid() && light.isValid(); }
    bool operator==(const SchemeColor& other) const = default;
};

// Calls the function whenever the scheme may have changed, for as long as the context lives.
void onSchemeChange(QObject* context, std::function<void()> function);
// Repaints the widget whenever the scheme may have changed.
void repaintOnSchemeChange(QWidget* widget);
