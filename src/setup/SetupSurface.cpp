/*
 * Paints the wizard's boxes and their backdrop. A SetupSurface draws its own rounded fill and
 * 1-pixel border, asking its colour functions for colours on every paint. Its shadow is drawn by
 * the host, not by the box: SetupBackground fills itself, then calls drawChildShadows for every
 * visible box below it. Children paint after their parent, so each box covers the inner part of
 * its own shadow.
 */
#include "SetupSurface.h"

#include "AccessibleRole.h"
#include "RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>

SetupSurface::SetupSurface(QWidget* parent) : QWidget(parent) {
    // Named after what it holds: a group, not an anonymous filler.
    AccessibleRole::publish("SetupSurface", QAccessible::Grouping);
}

void SetupSurface::paintEvent(QPaintEvent*) {
    // An unset colour function passes a default, invalid QColor.
    paintRoundedBox(this, m_fill ? m_fill() : QColor(), m_border ? m_border() : QColor(), 1, m_radius);
}

void SetupSurface::drawShadow(QPainter& painter, const QRectF& rect, qreal radius, const Shadow& shadow) {
    // No colour function, or a blur of zero or less, draws nothing.
    if (!shadow.color || shadow.blur <= 0)
        return;
    const QColor base = shadow.color();
    // One layer per whole unit of blur, and at least one: a blur of 6 gives 6 layers.
    const int layers = std::max(1, int(shadow.blur));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF moved = rect.translated(shadow.offset);
    // Each layer adds a little darkness; together they fade from the edge outwards.
    for (int i = layers; i >= 1; --i) {
        // With blur 6 the spreads are 6, 5, ..., 1, each at 2.2/6 of the base alpha. Layers
        // overlap most near the box, so it is darkest there.
        const qreal spread = shadow.blur * i / layers;
        QColor color = base;
        color.setAlphaF(base.alphaF() * 2.2 / layers);
        painter.setBrush(color);
        const QRectF grown = moved.adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2);
        painter.drawRoundedRect(grown, radius + spread / 2, radius + spread / 2);
    }
    painter.restore();
}

void SetupSurface::drawChildShadows(QPainter& painter, QWidget* host) {
    // findChildren searches recursively, so nested boxes get shadows too, placed in host
    // coordinates through mapTo.
    const QList<SetupSurface*> surfaces = host->findChildren<SetupSurface*>();
    for (SetupSurface* surface : surfaces) {
        if (!surface->isVisible() || !surface->shadow().color)
            continue;
        const QRect area(surface->mapTo(host, QPoint(0, 0)), surface->size());
        drawShadow(painter, area, surface->radius(), surface->shadow());
    }
}

SetupBackground::SetupBackground(std::function<QColor()> fill, QWidget* parent)
    : QWidget(parent), m_fill(std::move(fill)) {}

void SetupBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_fill)
        painter.fillRect(rect(), m_fill());
    SetupSurface::drawChildShadows(painter, this);
}
