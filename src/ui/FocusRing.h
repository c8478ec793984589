#pragma once

#include <QObject>
#include <QRectF>

class QPainter;
class QWidget;

// The desktop's focus indicator for painted controls, shown only while focus arrived from the
// keyboard (Tab, Shift+Tab, a shortcut): a mouse click focuses without a ring.
class FocusRing : public QObject {
    Q_OBJECT

public:
    // Starts watching how the control gains focus; the watcher lives as long as the control.
    static void track(QWidget* control);
    // True while the control has focus that came from the keyboard.
    static bool isShown(const QWidget* control);
    // Draws the ring along a rounded shape inside `box` when isShown(control).
    static void paint(QPainter& painter, const QWidget* control, const QRectF& box, qreal radius);
    // The same rule for the standard widgets the style draws (push buttons, check boxes,
    // segments): a mouse press in a window ends its keyboard focus indication until the next
    // Tab. Installed once for the application.
    static void applyToStandardWidgets();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    bool m_fromKeyboard = false;
};
