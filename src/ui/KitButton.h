#pragma once

#include "SchemeColor.h"

#include <QFont>
#include <QPushButton>

#include <optional>

// How a kit button draws: text font and colour, padding, a rounded fill whose opacity changes
// while the button is pressed, and an optional outline. A disabled button draws the same look
// faded to KitButton::disabledOpacity.
struct ButtonLook {
    QFont font;
    SchemeColor textColor;
    SchemeColor fillColor;
    qreal fillOpacity = 1.0;
    qreal pressedFillOpacity = 1.0;
    // With a second colour the fill is a vertical gradient from fillColor at the top to it.
    std::optional<SchemeColor> fillGradientEnd;
    // Drawn inside the shape at borderWidth; none when empty.
    std::optional<SchemeColor> borderColor;
    qreal borderWidth = 1.0;
    int horizontalPadding = 0;
    int verticalPadding = 0;
    // A fixed height replaces the vertical padding when not 0.
    int fixedHeight = 0;
    qreal cornerRadius = 8.0;
    // Between a symbol and the text.
    int iconSpacing = 6;
};

// A push button drawn from a ButtonLook, with an optional system symbol before its text (tinted
// like the text). It keeps everything a QPushButton offers: default button, shortcuts, focus
// (with the desktop's focus ring when it came from the keyboard), accessible name from its text.
// When focused it takes Return for itself (ButtonKeys).
class KitButton : public QPushButton {
    Q_OBJECT

public:
    KitButton(const QString& text, const ButtonLook& look, QWidget* parent = nullptr);

    // How much of the look a disabled button keeps.
    static constexpr qreal disabledOpacity = 0.42;

    void setLook(const ButtonLook& look);
    const ButtonLook& look() const { return m_look; }
    void setSymbolName(const QString& name);
    QString symbolName() const { return m_symbol; }
    // Shows the pressed look whatever the mouse does (a button whose action is under way).
    void setForcedPressed(bool forced);
    bool isForcedPressed() const { return m_forcedPressed; }

    // True while the pressed look shows.
    bool showsPressed() const { return isDown() || m_forcedPressed; }
    // The colours as they are drawn now, in the current scheme.
    QColor currentFillColor() const;
    QColor currentTextColor() const { return m_look.textColor.resolved(); }
    QColor currentBorderColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int symbolSize() const;

    ButtonLook m_look;
    QString m_symbol;
    bool m_forcedPressed = false;
};
