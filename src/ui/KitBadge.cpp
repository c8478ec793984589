/*
 * Paints a fixed-size text badge whose size hint is the text's advance and the font's height plus
 * padding on each side. baseline and addOnBaseline line up the badge's text with a neighbouring
 * label by adding top margin to whichever widget sits higher. statusLook builds the shared status
 * style and runs the text colour through Contrast::readableOn.
 */
#include "KitBadge.h"

#include "AccessibleRole.h"
#include "Contrast.h"
#include "Fonts.h"
#include "RoundedPanel.h"

#include <QBoxLayout>
#include <QPainter>

KitBadge::KitBadge(const QString& text, const Look& look, QWidget* parent) : QWidget(parent) {
    AccessibleRole::publish("KitBadge", QAccessible::StaticText);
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

int KitBadge::baseline() const {
    // Example: hint height 16 + 2 × 6 = 28, font height 16, ascent 12 gives (28 − 16) / 2 + 12 =
    // 18.
    const QFontMetrics metrics(m_look.font);
    // The text is centred vertically in the badge.
    return (sizeHint().height() - metrics.height()) / 2 + metrics.ascent();
}

void KitBadge::addOnBaseline(QHBoxLayout* row, QWidget* text, KitBadge* badge) {
    const int textBaseline = text->contentsMargins().top() + QFontMetrics(text->font()).ascent();
    // A positive offset means the label's baseline is lower, so the badge gets that many pixels on
    // top. A negative offset pushes the label down instead.
    const int offset = textBaseline - badge->baseline();
    // Whichever of the two has its baseline higher is moved down to the other's.
    const auto column = [](QWidget* widget, int top) {
        auto* layout = new QVBoxLayout;
        layout->setContentsMargins(0, qMax(0, top), 0, 0);
        layout->setSpacing(0);
        layout->addWidget(widget);
        // The stretch keeps each widget at the top of its column rather than centred in the row's
        // height, so the margins alone set the alignment.
        layout->addStretch(1);
        return layout;
    };
    row->addLayout(column(text, -offset));
    row->addLayout(column(badge, offset));
}

void KitBadge::paintEvent(QPaintEvent*) {
    // A capsule's radius is half the current height, so its ends stay semicircles at any size.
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
    // Tinted text on a fill of its own tint is darkened (or lightened) only as far as reading needs.
    look.textColor = Contrast::readableOn(text, fill);
    look.fillColor = fill;
    look.borderColor = border;
    look.horizontalPadding = 10;
    look.verticalPadding = 6;
    look.cornerRadius = 8;
    return look;
}
