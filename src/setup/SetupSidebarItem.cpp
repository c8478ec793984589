/*
 * Draws one sidebar row that ignores clicks. A selected row gets a faint rounded fill and a
 * 3-pixel accent stripe in the strip left of the entry. Every row then gets a 15-pixel symbol
 * centred in a 20-pixel frame, with the title beside it. The constructor fixes the height at 34
 * and publishes the row to accessibility as static text. Its description reads "Selected" only on
 * the selected row. The light or dark scheme is read on each paint, so colours follow a scheme
 * change at the next repaint.
 */
#include "SetupSidebarItem.h"

#include "AccessibleRole.h"
#include "Appearance.h"
#include "Fonts.h"
#include "SetupPalette.h"
#include "SymbolIcon.h"

#include <QPainter>

SetupSidebarItem::SetupSidebarItem(const QString& title, const QString& systemImage, bool isSelected,
                                   QColor accent, QWidget* parent)
    : QWidget(parent), m_title(title), m_systemImage(systemImage), m_isSelected(isSelected),
      m_accent(accent) {
    setFixedHeight(34);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Mouse events pass through to whatever lies beneath, so the row never reacts to clicks
    // itself.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    AccessibleRole::publish("SetupSidebarItem", QAccessible::StaticText);
    setAccessibleName(title);
    setAccessibleDescription(isSelected ? QStringLiteral("Selected") : QString());
}

void SetupSidebarItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Appearance::isDark();
    // The widget reaches `barInset` past the entry's leading edge, where the accent bar stands.
    painter.translate(barInset, 0);
    // After the translate, x = 0 is the entry's leading edge, and the entry runs to the widget's
    // right edge; a 200-wide widget gives an entry 192 wide.
    const QRectF entry(0, 0, width() - barInset, height());
    if (m_isSelected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? QColor::fromRgbF(1, 1, 1, 0.06f) : QColor::fromRgbF(0, 0, 0, 0.06f));
        painter.drawRoundedRect(entry, 6, 6);
        // The negative x puts the stripe in the inset strip outside the entry; its 34-pixel height
        // matches the fixed row height.
        painter.fillRect(QRectF(-barInset, 0, 3, 34), m_accent);
    }
    const QColor symbolColor = m_isSelected ? m_accent
                               : dark       ? QColor::fromRgbF(1, 1, 1, 0.76f)
                                            : QColor::fromRgbF(0, 0, 0, 0.66f);
    const int side = 15;
    const qreal ratio = devicePixelRatioF();
    // The symbol is rendered at device pixels (30 on a 2x screen) and tagged with the ratio, so it
    // still covers 15 logical pixels.
    QPixmap symbol = SymbolIcon::pixmap(m_systemImage, symbolColor, int(side * ratio));
    symbol.setDevicePixelRatio(ratio);
    const QRectF frame(14, (height() - 20) / 2.0, 20, 20);
    painter.drawPixmap(QRectF(frame.center().x() - side / 2.0, frame.center().y() - side / 2.0, side, side),
                       symbol, QRectF(symbol.rect()));
    painter.setFont(Fonts::system(13, m_isSelected ? QFont::Bold : QFont::Medium));
    painter.setPen(SetupPalette::textColor(dark));
    // The title starts 12 past the symbol frame, at x = 46, and keeps 14 clear on the right; a
    // 192-wide entry leaves it 132.
    painter.drawText(QRectF(frame.right() + 12, 0, entry.width() - frame.right() - 12 - 14, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_title);
}
