/*
 * Draws one symbol centred in a fixed-size widget that ignores clicks, optionally on a rounded
 * tile with a 1-pixel border. Colours come from functions called on every paint. setSymbol,
 * setColor and setTile schedule a repaint. setOffset only stores the shift, which appears at the
 * next repaint.
 */
#include "SetupSymbolView.h"

#include "SymbolIcon.h"

#include <QPainter>

#include <cmath>

SetupSymbolView::SetupSymbolView(const QString& symbolName, qreal points, ColorFn color, QSize frame,
                                 QWidget* parent)
    : QWidget(parent), m_symbol(symbolName), m_points(points), m_color(std::move(color)) {
    setFixedSize(frame);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SetupSymbolView::setSymbol(const QString& symbolName) {
    m_symbol = symbolName;
    update();
}

void SetupSymbolView::setColor(ColorFn color) {
    m_color = std::move(color);
    update();
}

void SetupSymbolView::setTile(ColorFn fill, qreal radius, ColorFn border) {
    m_tileFill = std::move(fill);
    m_tileRadius = radius;
    m_tileBorder = std::move(border);
    update();
}

void SetupSymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_tileFill) {
        painter.setPen(m_tileBorder ? QPen(m_tileBorder(), 1) : QPen(Qt::NoPen));
        painter.setBrush(m_tileFill());
        // The half-pixel inset keeps the 1-pixel border crisp and inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_tileRadius, m_tileRadius);
    }
    // A symbol drawn at a font size is a little taller than the size itself.
    const int side = int(std::lround(m_points * 1.15));
    const qreal ratio = devicePixelRatioF();
    // Without a colour function the symbol is black.
    QPixmap pixmap = SymbolIcon::pixmap(m_symbol, m_color ? m_color() : QColor(Qt::black), int(side * ratio));
    pixmap.setDevicePixelRatio(ratio);
    // The symbol is centred in the frame, then moved by the offset.
    const QRectF target((width() - side) / 2.0 + m_offset.x(), (height() - side) / 2.0 + m_offset.y(), side,
                        side);
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}
