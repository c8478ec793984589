/*
 * Draws a widget as a rounded rectangle with an optional fill and an outline drawn inside its
 * edge. Each setter stores its value and calls update(). paintEvent resolves the scheme colours
 * and passes everything to paintRoundedBox, a free function that other widgets call with their own
 * colours and radius.
 */
#include "RoundedPanel.h"

#include "AccessibleRole.h"

#include <QPainter>
#include <QPainterPath>

RoundedPanel::RoundedPanel(QWidget* parent) : QWidget(parent) {
    // Named after what it holds: a group, not an anonymous filler.
    AccessibleRole::publish("RoundedPanel", QAccessible::Grouping);
    // Colours are resolved only while painting, so following a scheme change takes nothing more
    // than a repaint.
    repaintOnSchemeChange(this);
}

void RoundedPanel::setFillColor(const SchemeColor& color) {
    m_fill = color;
    update();
}

void RoundedPanel::setBorderColor(const SchemeColor& color) {
    m_border = color;
    update();
}

void RoundedPanel::setBorderWidth(qreal width) {
    m_borderWidth = width;
    update();
}

void RoundedPanel::setCornerRadius(qreal radius) {
    m_radius = radius;
    update();
}

void RoundedPanel::setCapsule(bool capsule) {
    m_capsule = capsule;
    update();
}

qreal RoundedPanel::effectiveCornerRadius() const {
    // A capsule ignores m_radius: a panel 30 high rounds by 15, which gives it semicircular ends.
    return m_capsule ? height() / 2.0 : m_radius;
}

void RoundedPanel::paintEvent(QPaintEvent*) {
    paintRoundedBox(this, m_fill.resolved(), m_border.resolved(), m_borderWidth, effectiveCornerRadius());
}

void paintRoundedBox(QWidget* widget, const QColor& fill, const QColor& border, qreal borderWidth,
                     qreal radius) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(widget->rect());
    QPainterPath shape;
    shape.addRoundedRect(outer, radius, radius);
    if (fill.isValid())
        painter.fillPath(shape, fill);
    if (border.isValid() && borderWidth > 0) {
        // The stroke sits inside the shape, as a clipped outline would.
        const qreal inset = borderWidth / 2.0;
        QPainterPath outline;
        outline.addRoundedRect(outer.adjusted(inset, inset, -inset, -inset), qMax(0.0, radius - inset),
                               qMax(0.0, radius - inset));
        painter.setPen(QPen(border, borderWidth));
        // No brush, so drawing the outline does not paint over the fill.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }
}
