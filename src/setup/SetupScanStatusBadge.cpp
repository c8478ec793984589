/*
 * Draws a status capsule whose width follows its label: each status change re-sizes the widget,
 * renames it for accessibility and repaints it in the status colour. The label and colour come
 * from SetupCheck.
 */
#include "SetupScanStatusBadge.h"

#include "AccessibleRole.h"
#include "Appearance.h"
#include "Fonts.h"
#include "SetupSystemColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

SetupScanStatusBadge::SetupScanStatusBadge(SetupCheck::Status status, QWidget* parent)
    : QWidget(parent), m_status(status) {
    AccessibleRole::publish("SetupScanStatusBadge", QAccessible::StaticText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setStatus(status);
}

// The label length changes with the status, so the widget's fixed size is recalculated here as
// well as the repaint.
void SetupScanStatusBadge::setStatus(SetupCheck::Status status) {
    m_status = status;
    setAccessibleName(text());
    setFixedSize(sizeHint());
    update();
}

QSize SetupScanStatusBadge::sizeHint() const {
    const qreal width = QFontMetricsF(Fonts::system(11, QFont::Bold)).horizontalAdvance(text());
    // This leaves 12 of padding on each side; for example, a label 40.3 wide gives a badge 65 by
    // 28.
    return {int(std::ceil(width)) + 24, 28};
}

void SetupScanStatusBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool waiting = m_status == SetupCheck::Status::waiting;
    const QColor color = SetupCheck::color(m_status);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    // A waiting badge gets a fainter fill than the other statuses.
    const QColor fill = SchemeColor::withOpacity(color, waiting ? 0.12 : 0.16);
    painter.fillPath(shape, fill);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.strokePath(outline, QPen(SchemeColor::withOpacity(color, 0.36), 1));
    painter.setFont(Fonts::system(11, QFont::Bold));
    // Waiting text uses the secondary label colour rather than the status colour; either colour is
    // then adjusted so it reads against the translucent fill.
    painter.setPen(SetupSystemColors::readableOn(waiting ? Appearance::secondaryLabel() : color, fill));
    painter.drawText(rect(), Qt::AlignCenter, text());
}
