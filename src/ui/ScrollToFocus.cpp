#include "ScrollToFocus.h"

#include "FocusRing.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

namespace {

const char* const appliedProperty = "kvbScrollToFocus";

} // namespace

void ScrollToFocus::apply(QScrollArea* area) {
    area->setProperty(appliedProperty, true);
    // One watcher for the application sees every focus change with its reason.
    static QPointer<ScrollToFocus> watcher;
    QCoreApplication* application = QCoreApplication::instance();
    if (watcher || !application)
        return;
    watcher = new ScrollToFocus(application);
    application->installEventFilter(watcher);
}

bool ScrollToFocus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched->isWidgetType() &&
        FocusRing::isKeyboardReason(static_cast<QFocusEvent*>(event)->reason())) {
        auto* control = static_cast<QWidget*>(watched);
        // Again once pending layouts have run: focus often moves while content changes.
        if (reveal(control))
            QTimer::singleShot(0, control, [control] {
                if (control->hasFocus())
                    reveal(control);
            });
    }
    return QObject::eventFilter(watched, event);
}

bool ScrollToFocus::reveal(QWidget* control) {
    bool inArea = false;
    // Innermost area first, so an outer one scrolls to where the inner one left the control.
    for (QWidget* parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(parent);
        if (area && area->property(appliedProperty).toBool() && area->widget() &&
            area->widget()->isAncestorOf(control)) {
            area->ensureWidgetVisible(control, margin, margin);
            inArea = true;
        }
    }
    return inArea;
}
