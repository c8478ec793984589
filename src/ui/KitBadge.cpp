#include "KitBadge.h"

#include "Fonts.h"

#include "RoundedPanel.h"

#include <QPainter>

KitBadge::KitBadge(const QString& text, const Look& look, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    repaintOnSchemeChange(this);
    setLook(look);
    setText(text);
}

void KitBadge::setText(const QString& text) {
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void KitBadge::setLook(const Look& look) {
    m_look = look;
    setFont(look.font);
    updateGeometry();
    update();
}

QSize KitBadge::sizeHint() const {
    const QFontMetrics metrics(m_look.font);
    return {metrics.horizontalAdvance(m_text) + 2 * m_look.horizontalPadding,
            metrics.height() + 2 * m_look.verticalPadding};
}

void KitBadge::paintEvent(QPaintEvent*) {
    const qreal radius = m_look.capsule ? height() / 2.0 : m_look.cornerRadius;
    paintRoundedBox(this, currentFillColor(), currentBorderColor(), 1.0, radius);
    QPainter painter(this);
    painter.setFont(m_look.font);
    painter.setPen(currentTextColor());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

KitBadge::Look KitBadge::statusLook(const SchemeColor& text, const SchemeColor& fill,
                                    const SchemeColor& border) {
    Look look;
    look.font = Fonts::system(11, QFont::Bold);
    look.textColor = text;
    look.fillColor = fill;
    look.borderColor = border;
    look.horizontalPadding = 10;
    look.verticalPadding = 6;
    look.cornerRadius = 8;
    return look;
}
