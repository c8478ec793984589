#pragma once

#include <QProxyStyle>

// The application's style with keyboard focus on a standard push button drawn as the kit draws
// it, a ring of the desktop's highlight colour, and never as the style's default-button frame.
// Fusion gives a focused button and the default button the same highlighted outline, so in an
// alert whose default is Cancel, focus on another button looked like a second default.
class ButtonFocusStyle : public QProxyStyle {
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    // Wraps the application's current style, once.
    static void applyToApplication();

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};
