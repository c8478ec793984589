/*
 * Draws three pulsing dots for the transition screen. A 16 ms timer, started on first show unless
 * Reduce Motion is on, repaints continuously. Each paint asks dotScale and dotOpacity, which map
 * pulse of the elapsed clock time onto a size range and an alpha range.
 */
#include "BrandTransitionActivityIndicator.h"

#include "AccessibleRole.h"
#include "Appearance.h"

#include <QEasingCurve>
#include <QPainter>
#include <cmath>

namespace {

constexpr int dotSize = 5;
constexpr int dotSpacing = 6;
constexpr int pulseMs = 900;
constexpr int staggerMs = 140;

} // namespace

BrandTransitionActivityIndicator::BrandTransitionActivityIndicator(QWidget* parent)
    : QWidget(parent), m_reduceMotion(Appearance::reduceMotion()) {
    setObjectName(QStringLiteral("brandTransitionActivityIndicator"));
    AccessibleRole::publish("BrandTransitionActivityIndicator", QAccessible::Animation);
    setAccessibleName(QStringLiteral("Preparing Workspace..."));
    // Room for the largest dots.
    setFixedSize(3 * 7 + 2 * dotSpacing, 12);
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void BrandTransitionActivityIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The timer is never stopped, so a later show neither restarts the clock nor resets the phase.
    if (m_reduceMotion || m_isAnimating)
        return;
    m_isAnimating = true;
    m_clock.start();
    m_frames.start();
}

// Worked case: dot 1 at 500 ms gives t = 360, cycle 0, fraction 0.4 and eased 0.32. Odd cycles run
// the curve backwards, so the value rises and falls between 0 and 1. A dot whose stagger has not
// yet passed stays at 0.
double BrandTransitionActivityIndicator::pulse(int index, qint64 elapsedMs) {
    // Ease-in-out over 0.9 s, back and forth for ever, each dot 0.14 s after the one before.
    const qint64 t = elapsedMs - index * staggerMs;
    if (t <= 0)
        return 0.0;
    const qint64 cycle = t / pulseMs;
    const double fraction = double(t % pulseMs) / pulseMs;
    const double eased = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(fraction);
    return cycle % 2 == 0 ? eased : 1.0 - eased;
}

double BrandTransitionActivityIndicator::dotScale(int index) const {
    if (m_reduceMotion)
        return 1.0;
    if (!m_isAnimating)
        return 0.82;
    return 0.82 + (1.16 - 0.82) * pulse(index, m_clock.elapsed());
}

double BrandTransitionActivityIndicator::dotOpacity(int index) const {
    if (m_reduceMotion)
        return 0.62;
    if (!m_isAnimating)
        return 0.36;
    return 0.36 + (0.9 - 0.36) * pulse(index, m_clock.elapsed());
}

void BrandTransitionActivityIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // With the fixed 33 pixel width, slot is (33 - 12) / 3 = 7, giving centres at 3.5, 16.5 and
    // 29.5; the largest diameter, 5 × 1.16 = 5.8, fits inside a slot.
    const double slot = (width() - 2 * dotSpacing) / 3.0;
    for (int index = 0; index < 3; ++index) {
        QColor color = QColor::fromRgbF(0.18f, 0.55f, 1.0f, 0.72f);
        color.setAlphaF(float(color.alphaF() * dotOpacity(index)));
        painter.setBrush(color);
        const double diameter = dotSize * dotScale(index);
        const QPointF centre(index * (slot + dotSpacing) + slot / 2.0, height() / 2.0);
        painter.drawEllipse(centre, diameter / 2.0, diameter / 2.0);
    }
}
