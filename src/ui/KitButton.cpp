/*
 * Draws a QPushButton from a ButtonLook in this order: a rounded fill (flat or a top-to-bottom
 * gradient), an optional outline, the focus ring, then the centred symbol and text. The size hint
 * measures the same pieces that paintEvent lays out, so a change to one needs the same change in
 * the other. The fill's opacity follows showsPressed, which joins the real pressed state with
 * setForcedPressed.
 */
#include "KitButton.h"

#include "ButtonKeys.h"
#include "FocusRing.h"
#include "SymbolIcon.h"

#include <QFontInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

KitButton::KitButton(const QString& text, const ButtonLook& look, QWidget* parent)
    : QPushButton(text, parent) {
    // With a fixed policy the button stays at its size hint, which minimumSizeHint also returns.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setLook(look);
    repaintOnSchemeChange(this);
    FocusRing::track(this);
}

void KitButton::setLook(const ButtonLook& look) {
    m_look = look;
    setFont(look.font);
    updateGeometry();
    update();
}

void KitButton::setSymbolName(const QString& name) {
    m_symbol = name;
    updateGeometry();
    update();
}

void KitButton::setForcedPressed(bool forced) {
    m_forcedPressed = forced;
    update();
}

QColor KitButton::currentFillColor() const {
    return m_look.fillColor.withOpacity(showsPressed() ? m_look.pressedFillOpacity : m_look.fillOpacity)
        .resolved();
}

QColor KitButton::currentBorderColor() const {
    return m_look.borderColor ? m_look.borderColor->resolved() : QColor();
}

// Returns 0 without a symbol, which removes both the symbol and its gap from sizeHint and
// paintEvent.
int KitButton::symbolSize() const {
    // As tall as the label's text, at whatever size the desktop shows text.
    return m_symbol.isEmpty() ? 0 : QFontInfo(m_look.font).pixelSize();
}

QSize KitButton::sizeHint() const {
    const QFontMetrics metrics(m_look.font);
    int content = metrics.horizontalAdvance(text());
    // The icon gap counts only when there is both a symbol and text.
    if (!m_symbol.isEmpty())
        content += symbolSize() + (text().isEmpty() ? 0 : m_look.iconSpacing);
    // Example: font height 15 and vertical padding 6 give 27, unless fixedHeight is set.
    const int height =
        m_look.fixedHeight > 0 ? m_look.fixedHeight : metrics.height() + 2 * m_look.verticalPadding;
    return {content + 2 * m_look.horizontalPadding, height};
}

bool KitButton::event(QEvent* event) {
    // ButtonKeys handles Return and Enter first; every other event, Space included, goes to
    // QPushButton.
    return ButtonKeys::handle(this, event) || QPushButton::event(event);
}

void KitButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A button that does nothing shows it: the whole look fades.
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, m_look.cornerRadius, m_look.cornerRadius);
    const qreal opacity = showsPressed() ? m_look.pressedFillOpacity : m_look.fillOpacity;
    if (m_look.fillGradientEnd) {
        QLinearGradient gradient(box.topLeft(), box.bottomLeft());
        gradient.setColorAt(0, m_look.fillColor.withOpacity(opacity).resolved());
        gradient.setColorAt(1, m_look.fillGradientEnd->withOpacity(opacity).resolved());
        painter.fillPath(shape, gradient);
    } else {
        painter.fillPath(shape, currentFillColor());
    }
    if (m_look.borderColor && m_look.borderWidth > 0) {
        // A stroke is centred on its path, so insetting by half the width keeps the whole outline
        // inside the rectangle. The radius shrinks by the same amount to stay concentric.
        const qreal inset = m_look.borderWidth / 2.0;
        const qreal radius = qMax(0.0, m_look.cornerRadius - inset);
        QPainterPath outline;
        outline.addRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius, radius);
        painter.strokePath(outline, QPen(currentBorderColor(), m_look.borderWidth));
    }
    FocusRing::paint(painter, this, box, m_look.cornerRadius);
    // Content centred: symbol, spacing, text.
    const QFontMetrics metrics(m_look.font);
    const int iconSize = symbolSize();
    const int gap = iconSize > 0 && !text().isEmpty() ? m_look.iconSpacing : 0;
    const int contentWidth = iconSize + gap + metrics.horizontalAdvance(text());
    // Example: width 100, symbol 13, gap 6 and text 41 give content 60 and x = 20.
    qreal x = (width() - contentWidth) / 2.0;
    const QColor textColor = currentTextColor();
    if (iconSize > 0) {
        const qreal ratio = devicePixelRatioF();
        // The pixmap is rendered at device pixels and tagged with the ratio, so it draws at
        // iconSize logical pixels and stays sharp on dense screens.
        QPixmap symbol = SymbolIcon::pixmap(m_symbol, textColor, qRound(iconSize * ratio));
        symbol.setDevicePixelRatio(ratio);
        painter.drawPixmap(QPointF(x, (height() - iconSize) / 2.0), symbol);
        x += iconSize + gap;
    }
    painter.setFont(m_look.font);
    painter.setPen(textColor);
    // The text is aligned left from x to the right edge, so it follows the symbol instead of being
    // centred by itself.
    painter.drawText(QRectF(x, 0, width() - x, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
