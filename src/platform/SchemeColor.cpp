/*
 * Implements the scheme colour helpers: resolved() picks the dark or light colour from
 * Appearance::isDark() at draw time, and onSchemeChange ties a callback to Appearance's
 * schemeChanged signal for the life of a context object.
 */
#include "SchemeColor.h"

#include "Appearance.h"

#include <QWidget>

QColor SchemeColor::srgb(qreal red, qreal green, qreal blue, qreal opacity) {
    return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity));
}

QColor SchemeColor::resolved() const {
    return resolved(Appearance::isDark());
}

QColor SchemeColor::withOpacity(QColor color, qreal factor) {
    // An invalid colour is returned unchanged rather than given an alpha.
    if (color.isValid())
        color.setAlphaF(float(color.alphaF() * factor));
    return color;
}

SchemeColor SchemeColor::withOpacity(qreal factor) const {
    return {withOpacity(dark, factor), withOpacity(light, factor)};
}

void onSchemeChange(QObject* context, std::function<void()> function) {
    QObject::connect(Appearance::notifier(), &AppearanceNotifier::schemeChanged, context,
                     std::move(function));
}

void repaintOnSchemeChange(QWidget* widget) {
    onSchemeChange(widget, [widget] { widget->update(); });
}
