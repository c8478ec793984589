#include "SetupProductCard.h"

#include "Fonts.h"
#include "SetupScreenLayout.h"
#include "SetupSystemColors.h"

#include <QPainter>

using SetupScreenLayout::localized;

SetupProductCard::SetupProductCard(SetupPalette::Screen screen, QWidget* parent)
    : QWidget(parent), m_screen(screen) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    setNeedsAttention(false);
}

void SetupProductCard::setNeedsAttention(bool on) {
    m_needsAttention = on;
    setAccessibleName(localized("KOLVANE Project Backup"));
    setAccessibleDescription(QStringLiteral("v1.0.0, ") + statusText());
    update();
}

QString SetupProductCard::statusText() const {
    return m_needsAttention ? localized("Needs Attention") : localized("Ready");
}

void SetupProductCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SetupPalette palette = SetupPalette::current(m_screen);
    painter.setPen(QPen(palette.borderColor, 1));
    painter.setBrush(palette.cardColor);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    const qreal left = 14;
    qreal y = 14;
    painter.setFont(Fonts::system(12, QFont::DemiBold));
    painter.setPen(palette.primaryTextColor);
    const QString name = localized("KOLVANE Project Backup");
    painter.drawText(QRectF(left, y, width() - 28, 15), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(name, Qt::ElideRight, width() - 28));
    y += 15 + 7;
    painter.setFont(Fonts::system(11, QFont::Normal));
    painter.setPen(palette.secondaryTextColor);
    painter.drawText(QRectF(left, y, width() - 28, 13), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("v1.0.0"));
    y += 13 + 7;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_needsAttention ? SetupSystemColors::red() : SetupSystemColors::green());
    painter.drawEllipse(QRectF(left, y + (15 - 9) / 2.0, 9, 9));
    painter.setFont(Fonts::system(12, QFont::Medium));
    painter.setPen(palette.secondaryTextColor);
    painter.drawText(QRectF(left + 9 + 6, y, width() - 28 - 15, 15), Qt::AlignLeft | Qt::AlignVCenter,
                     statusText());
}
