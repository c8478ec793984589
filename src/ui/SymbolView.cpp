#include "SymbolView.h"

#include "AccessibleRole.h"
#include "RoundedPanel.h"
#include "SymbolIcon.h"

#include <QPainter>

SymbolView::SymbolView(const QString& symbolName, int symbolSize, const SchemeColor& tint, QWidget* parent)
    : QWidget(parent), m_name(symbolName), m_symbolSize(symbolSize), m_tint(tint),
      m_frame(symbolSize, symbolSize) {
    // A named symbol is an image to assistive technology.
    AccessibleRole::publish("SymbolView", QAccessible::Graphic);
    setFixedSize(m_frame);
    // Symbols stand beside a text that says the same; a screen reader would only read the
    // symbol's internal name.
    repaintOnSchemeChange(this);
}

void SymbolView::setSymbolName(const QString& name) {
    m_name = name;
    update();
}

void SymbolView::setTint(const SchemeColor& tint) {
    m_tint = tint;
    update();
}

void SymbolView::setFrameSize(const QSize& size) {
    m_frame = size;
    setFixedSize(size);
    update();
}

void SymbolView::setTileColor(const SchemeColor& color, qreal cornerRadius) {
    m_tile = color;
    m_tileRadius = cornerRadius;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    if (m_tile.isValid())
        paintRoundedBox(this, m_tile.resolved(), QColor(), 0, m_tileRadius);
    const qreal ratio = devicePixelRatioF();
    QPixmap symbol = SymbolIcon::pixmap(m_name, m_tint.resolved(), qRound(m_symbolSize * ratio));
    symbol.setDevicePixelRatio(ratio);
    QPainter painter(this);
    const QPointF origin((width() - m_symbolSize) / 2.0, (height() - m_symbolSize) / 2.0);
    painter.drawPixmap(origin, symbol);
}
