/*
 * Paints one numbered wizard step as a fixed-height row. Its state picks the circle's fill, stroke
 * and number colour; a complete step shows a check mark instead of its number; the active step
 * adds a faint rounded fill and an accent bar at the widget's far left. Number, title, state and
 * accent are fixed in the constructor and there is no setter, so a new state needs a new widget.
 */
#include "SetupScanSidebarStep.h"

#include "AccessibleRole.h"
#include "Appearance.h"
#include "Contrast.h"
#include "Fonts.h"
#include "SetupPalette.h"
#include "SetupSystemColors.h"
#include "SymbolIcon.h"

#include <QPainter>

SetupScanSidebarStep::SetupScanSidebarStep(int number, const QString& title, State state, QColor accent,
                                           QWidget* parent)
    : QWidget(parent), m_number(number), m_title(title), m_state(state), m_accent(accent) {
    // The 34 matches the hard-coded height of the accent bar that paintEvent draws.
    setFixedHeight(34);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The step only displays, so clicks pass through to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    AccessibleRole::publish("SetupScanSidebarStep", QAccessible::StaticText);
    setAccessibleName(title);
    // For example, step 2 in the active state gets the description "Step 2, Current".
    const char* stateName = state == State::complete ? "Complete"
                            : state == State::active ? "Current"
                                                     : "Upcoming";
    setAccessibleDescription(QStringLiteral("Step %1, %2").arg(number).arg(QLatin1String(stateName)));
}

void SetupScanSidebarStep::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Appearance::isDark();
    // All step drawing is shifted barInset to the right; only the accent bar is drawn at
    // -barInset, which is the widget's true left edge.
    painter.translate(barInset, 0);
    const QRectF step(0, 0, width() - barInset, height());
    if (m_state == State::active) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? QColor::fromRgbF(1, 1, 1, 0.06f) : QColor::fromRgbF(0, 0, 0, 0.06f));
        painter.drawRoundedRect(step, 6, 6);
        painter.fillRect(QRectF(-barInset, 0, 3, 34), m_accent);
    }

    QColor fill = Qt::transparent;
    QColor stroke = Qt::transparent;
    QColor numberColor = Qt::white;
    if (m_state == State::complete)
        fill = SetupSystemColors::green();
    else if (m_state == State::active)
        fill = Contrast::readable(m_accent, numberColor); // deep enough for the white number
    else {
        stroke = dark ? QColor::fromRgbF(1, 1, 1, 0.35f) : QColor::fromRgbF(0, 0, 0, 0.28f);
        numberColor = dark ? QColor::fromRgbF(1, 1, 1, 0.72f) : QColor::fromRgbF(0, 0, 0, 0.62f);
    }
    // A 20-point circle centred vertically: with a height of 34 it sits at y 7, and at x 14 after
    // the shift.
    const QRectF circle(14, (height() - 20) / 2.0, 20, 20);
    painter.setBrush(fill);
    // Only the upcoming state sets a stroke, so the other states draw a plain filled circle.
    painter.setPen(stroke.alpha() ? QPen(stroke, 1) : QPen(Qt::NoPen));
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    if (m_state == State::complete) {
        const int side = 13;
        // The pixmap is rendered in device pixels and tagged with the ratio, so it still draws 13
        // points wide; at ratio 2 it is 26 pixels.
        const qreal ratio = devicePixelRatioF();
        QPixmap mark = SymbolIcon::pixmap(QStringLiteral("checkmark"), Qt::white, int(side * ratio));
        mark.setDevicePixelRatio(ratio);
        painter.drawPixmap(
            QRectF(circle.center().x() - side / 2.0, circle.center().y() - side / 2.0, side, side), mark,
            QRectF(mark.rect()));
    } else {
        painter.setFont(Fonts::system(11, QFont::Bold));
        painter.setPen(numberColor);
        painter.drawText(circle, Qt::AlignCenter, QString::number(m_number));
    }
    painter.setFont(Fonts::system(13, m_state == State::active ? QFont::Bold : QFont::Medium));
    painter.setPen(SetupPalette::textColor(dark));
    // The title starts 12 after the circle's right edge (x 46) and keeps 14 clear at the right end
    // of the step.
    painter.drawText(QRectF(circle.right() + 12, 0, step.width() - circle.right() - 12 - 14, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_title);
}
