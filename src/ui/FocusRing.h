#pragma once

#include <QObject>
#include <QRectF>

class QPainter;
class QWidget;

// The desktop's focus indicator for painted controls, shown only while focus arrived because of
// the keyboard (Tab, Shift+Tab, a shortcut, or a key that opened a window or moved the focus):
// a mouse click focuses without a ring.
class FocusRing : public QObject {
    Q_OBJECT

public:
    // Starts watching how the control gains focus; the watcher lives as long as the control.
    static void track(QWidget* control);
    // True while the control has focus that came from the keyboard; for a standard widget the
    // style draws, while its window shows keyboard focus.
    static bool isShown(const QWidget* control);
    // Whether focus that arrives for `reason` now comes from the keyboard.
    static bool isKeyboardReason(Qt::FocusReason reason);
    // Draws the ring along a rounded shape inside `box` when isShown(control).
    static void paint(QPainter& painter, const QWidget* control, const QRectF& box, qreal radius);
    // The ring itself: two pixels of `color` along a rounded shape inside `box`.
    static void drawRing(QPainter& painter, const QColor& color, const QRectF& box, qreal radius);
    // The same rule for the standard widgets the style draws (push buttons, check boxes,
    // segments): keyboard focus turns the window's focus indication on, a mouse press in the
    // window turns it off; a focused push button shows the ring (ButtonFocusStyle). Installed
    // once for the application.
    static void applyToStandardWidgets();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    bool m_fromKeyboard = false;
};
