#include "FocusRing.h"

#include "ButtonFocusStyle.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

namespace {

FocusRing* watcherOf(const QWidget* control) {
    return control->findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly);
}

// Whether the user's latest input came from the keyboard. Qt also moves focus "by Tab" when the
// focused control is disabled, for example by the click that starts its action: that focus is no
// keyboard focus. Until the application filter runs, every Tab counts.
bool lastInputFromKeyboard = true;

// Qt's styles draw a focus frame while the window carries WA_KeyboardFocusChange. Qt sets it for
// Tab only, so the first focus of a window opened by a key would show none; a mouse press clears
// it, which Qt never does.
class PointerFocusFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            lastInputFromKeyboard = true;
        else if (event->type() == QEvent::FocusIn && watched->isWidgetType() &&
                 FocusRing::isKeyboardReason(static_cast<QFocusEvent*>(event)->reason()))
            static_cast<QWidget*>(watched)->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        else if (event->type() == QEvent::MouseButtonPress)
            lastInputFromKeyboard = false;
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
            QWidget* window = static_cast<QWidget*>(watched)->window();
            if (window->testAttribute(Qt::WA_KeyboardFocusChange)) {
                window->setAttribute(Qt::WA_KeyboardFocusChange, false);
                window->update();
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void FocusRing::track(QWidget* control) {
    if (watcherOf(control))
        return;
    control->installEventFilter(new FocusRing(control));
}

bool FocusRing::isShown(const QWidget* control) {
    if (!control->hasFocus())
        return false;
    if (const FocusRing* watcher = watcherOf(control))
        return watcher->m_fromKeyboard;
    return control->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

bool FocusRing::isKeyboardReason(Qt::FocusReason reason) {
    switch (reason) {
    case Qt::ShortcutFocusReason:
        return true;
    // Tab also moves focus on from a control a click disabled; code moves it after a key or
    // a click: each counts as the input before it.
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::OtherFocusReason:
        return lastInputFromKeyboard;
    default:
        return false;
    }
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        switch (const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason()) {
        // Coming back to the window or out of a menu keeps what the control showed before.
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
        case Qt::MenuBarFocusReason:
            break;
        default:
            m_fromKeyboard = isKeyboardReason(reason);
            break;
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        m_fromKeyboard = false;
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut ||
        event->type() == QEvent::MouseButtonPress)
        static_cast<QWidget*>(watched)->update();
    return QObject::eventFilter(watched, event);
}

void FocusRing::applyToStandardWidgets() {
    static QPointer<PointerFocusFilter> filter;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || filter)
        return;
    filter = new PointerFocusFilter(application);
    application->installEventFilter(filter);
    ButtonFocusStyle::applyToApplication();
}

void FocusRing::paint(QPainter& painter, const QWidget* control, const QRectF& box, qreal radius) {
    if (isShown(control))
        drawRing(painter, control->palette().color(QPalette::Active, QPalette::Highlight), box, radius);
}

void FocusRing::drawRing(QPainter& painter, const QColor& color, const QRectF& box, qreal radius) {
    constexpr qreal width = 2.0;
    const QRectF ring = box.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    const qreal ringRadius = qMax(0.0, radius - width / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width));
    painter.drawRoundedRect(ring, ringRadius, ringRadius);
    painter.restore();
}
