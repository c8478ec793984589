#include "SetupWelcomeTitleBar.h"

#include "Fonts.h"

#include <QPainter>

SetupWelcomeTitleBar::SetupWelcomeTitleBar(const QString& title, std::function<QColor()> textColor,
                                           QWidget* parent)
    : QWidget(parent), m_title(title), m_textColor(std::move(textColor)) {
    setFixedHeight(38);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
}

void SetupWelcomeTitleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.12f));
    const QColor marks[] = {QColor::fromRgbF(1.0f, 0.35f, 0.32f), QColor::fromRgbF(1.0f, 0.77f, 0.25f),
                            QColor::fromRgbF(0.25f, 0.78f, 0.32f)};
    qreal x = 12;
    painter.setPen(Qt::NoPen);
    for (const QColor& color : marks) {
        painter.setBrush(color);
        painter.drawEllipse(QRectF(x, (height() - 12) / 2.0, 12, 12));
        x += 12 + 8;
    }
    painter.setFont(Fonts::system(13, QFont::Medium));
    painter.setPen(m_textColor());
    painter.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter, m_title);
}
