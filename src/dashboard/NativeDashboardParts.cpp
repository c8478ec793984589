/*
 * Small widget factories and change-only setters shared by the dashboard views, plus a one-pixel
 * divider widget. The factories create the widget, apply the font, colour, look, tooltip and
 * object name, and return it unparented unless a parent is given.
 */
#include "NativeDashboardParts.h"

#include "KitButton.h"
#include "KitLabel.h"
#include "NativeDashboardBadges.h"
#include "NativeDashboardButtonStyles.h"
#include "NativeDashboardPalette.h"

#include <QPainter>

namespace NativeDashboardParts {

KitLabel* label(const QString& text, const QFont& font, const SchemeColor& color, const QString& objectName,
                QWidget* parent) {
    auto* result = new KitLabel(text, parent);
    result->setFont(font);
    result->setColor(color);
    result->setObjectName(objectName);
    return result;
}

// label must not be null. The text is compared before it is assigned.
void setText(KitLabel* label, const QString& text) {
    if (label->text() != text)
        label->setText(text);
}

void setBadge(NativeDashboardStatusBadge* badge, const QString& text, KitTone tone) {
    // Text and tone are compared separately, so a badge that only changes tone keeps its text
    // untouched.
    if (badge->text() != text)
        badge->setText(text);
    if (badge->tone() != tone)
        badge->setTone(tone);
}

// The text and the enabled state are assigned on every call, and only the symbol is compared
// first.
void setButton(KitButton* button, const QString& text, const QString& symbol, bool enabled) {
    button->setText(text);
    if (button->symbolName() != symbol)
        button->setSymbolName(symbol);
    button->setEnabled(enabled);
}

KitButton* button(const QString& text, const QString& symbol, const ButtonLook& look, const QString& toolTip,
                  const QString& objectName, QWidget* parent) {
    auto* result = new KitButton(text, look, parent);
    result->setSymbolName(symbol);
    result->setToolTip(toolTip);
    result->setObjectName(objectName);
    return result;
}

// Every button this makes has the same object name. The footer renames its copy to tell it apart.
KitButton* openLegacyDashboardButton(bool compact, QWidget* parent) {
    return button(QStringLiteral("Open Legacy Dashboard"), QStringLiteral("macwindow"),
                  NativeDashboardSecondaryButtonStyle{compact}.look(),
                  QStringLiteral("Open the Legacy Dashboard fallback."),
                  QStringLiteral("openLegacyDashboardButton"), parent);
}

} // namespace NativeDashboardParts

// A horizontal divider is fixed at 1 px high and stretches across the width, so it ignores length
// except in sizeHint. A vertical divider is fixed at 1 by length, for example 1×22 in the action
// bar.
NativeDashboardDivider::NativeDashboardDivider(Qt::Orientation orientation, int length, QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_length(length) {
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedSize(1, length);
    }
    repaintOnSchemeChange(this);
}

// With the default length of 0, a horizontal divider hints 0×1 and relies on its expanding policy
// for its width.
QSize NativeDashboardDivider::sizeHint() const {
    return m_orientation == Qt::Horizontal ? QSize(m_length, 1) : QSize(1, m_length);
}

void NativeDashboardDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), NativeDashboardPalette::dividerColor().resolved());
}
