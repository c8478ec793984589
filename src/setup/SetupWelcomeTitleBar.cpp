#include "SetupWelcomeTitleBar.h"

#include "AccessibleRole.h"
#include "Fonts.h"

#include <QPainter>

SetupWelcomeTitleBar::SetupWelcomeTitleBar(const QString& title, std::function<QColor()> textColor,
                                           QWidget* parent)
    : QWidget(parent), m_title(title), m_textColor(std::move(textColor)) {
    setFixedHeight(38);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    AccessibleRole::publish("SetupWelcomeTitleBar", QAccessible::StaticText);
    setAccessibleName(title);
}

void SetupWelcomeTitleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.12f));
    // No drawn window buttons: the desktop's own frame above already closes, minimises and
    // maximises the window, and marks that do nothing would only look clickable.
    painter.setFont(Fonts::system(13, QFont::Medium));
    painter.setPen(m_textColor());
    painter.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter, m_title);
}
