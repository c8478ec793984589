#pragma once

#include <QObject>

class QScrollArea;

// Keeps the control that takes the focus because of the keyboard inside the visible part of the
// scroll areas around it, with a margin for its focus ring. Qt scrolls only when Tab moves
// focus within an area; focus that enters from outside it, or that code moves after a key,
// would land out of sight. Every scroll area of the application applies it.
class ScrollToFocus : public QObject {
    Q_OBJECT

public:
    static void apply(QScrollArea* area);
    // Space left between the control and the area's edge.
    static constexpr int margin = 16;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    // True when the control lies in a scroll area that applies this.
    static bool reveal(QWidget* control);
};
