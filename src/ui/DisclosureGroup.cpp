/*
 * Builds a collapsible section: a checkable header button that paints a chevron and holds the
 * label in its own layout, above optional content. The header's toggled signal is the one place
 * that shows or hides the content and emits expandedChanged, so setExpanded works only by checking
 * the header.
 */
#include "DisclosureGroup.h"

#include "AccessibleRole.h"
#include "ButtonKeys.h"
#include "FocusRing.h"
#include "KitLabel.h"
#include "SystemColors.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

// Checked means open; a button starts unchecked, so the group starts closed. The tint defaults to
// the system label colour.
DisclosureHeader::DisclosureHeader(QWidget* parent) : QAbstractButton(parent), m_tint(SystemColors::label()) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    // Not fixed: a label that wraps makes the header taller than its one-line hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    repaintOnSchemeChange(this);
    FocusRing::track(this);
}

void DisclosureHeader::setTint(const SchemeColor& tint) {
    m_tint = tint;
    update();
}

QSize DisclosureHeader::sizeHint() const {
    // Once build has installed the label layout, that layout sizes the header; a header with no
    // layout is just a chevron square.
    return layout() ? layout()->sizeHint() : QSize(chevronWidth, chevronWidth);
}

QSize DisclosureHeader::minimumSizeHint() const {
    return layout() ? layout()->minimumSize() : QSize(chevronWidth, chevronWidth);
}

bool DisclosureHeader::event(QEvent* event) {
    // Return and Enter are taken first, so a focused header toggles instead of firing a dialog's
    // default button.
    return ButtonKeys::handle(this, event) || QAbstractButton::event(event);
}

void DisclosureHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.42);
    QColor color = m_tint.resolved();
    // While the mouse holds it down, the chevron fades to 60% of its colour's alpha.
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.6f);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF centre(chevronWidth / 2.0, height() / 2.0);
    const qreal half = 3.0;
    QPolygonF chevron;
    // The chevron's points lie within 3 px of the centre of the leftmost chevronWidth column,
    // which the header layout's left margin leaves empty.
    if (isChecked())
        chevron << centre + QPointF(-half, -half / 2) << centre + QPointF(0, half / 2)
                << centre + QPointF(half, -half / 2);
    else
        chevron << centre + QPointF(-half / 2, -half) << centre + QPointF(half / 2, 0)
                << centre + QPointF(-half / 2, half);
    painter.drawPolyline(chevron);
    FocusRing::paint(painter, this, rect(), 4);
}

DisclosureGroup::DisclosureGroup(const QString& title, QWidget* parent) : QWidget(parent) {
    // Named after what it holds: a group, not an anonymous filler.
    AccessibleRole::publish("DisclosureGroup", QAccessible::Grouping);
    m_titleLabel = new KitLabel(title);
    m_titleLabel->setObjectName(QStringLiteral("disclosureTitle"));
    // Clicks pass through the title to the header beneath, so clicking the title toggles the group
    // too.
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    build(m_titleLabel, title);
}

DisclosureGroup::DisclosureGroup(QWidget* label, const QString& title, QWidget* parent) : QWidget(parent) {
    build(label, title);
}

void DisclosureGroup::build(QWidget* label, const QString& title) {
    m_header = new DisclosureHeader(this);
    m_header->setObjectName(QStringLiteral("disclosureHeader"));
    m_header->setAccessibleName(title);
    auto* headerLayout = new QHBoxLayout(m_header);
    // A left margin of chevronWidth plus chevronGap (10 + 6 = 16 px) keeps the label clear of the
    // painted chevron.
    headerLayout->setContentsMargins(DisclosureHeader::chevronWidth + DisclosureHeader::chevronGap, 0, 0, 0);
    headerLayout->addWidget(label);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_header);
    connect(m_header, &QAbstractButton::toggled, this, [this](bool open) {
        if (m_content)
            m_content->setVisible(open);
        emit expandedChanged(open);
    });
}

void DisclosureGroup::setContent(QWidget* content) {
    // The previous content is destroyed, not handed back. A null argument only removes it.
    delete m_content;
    m_content = content;
    if (!content)
        return;
    m_layout->addWidget(content);
    // New content takes the current state at once, because toggled fires only on later changes.
    content->setVisible(isExpanded());
}

bool DisclosureGroup::isExpanded() const {
    return m_header->isChecked();
}

void DisclosureGroup::setExpanded(bool expanded) {
    m_header->setChecked(expanded);
}

void DisclosureGroup::setTint(const SchemeColor& tint) {
    m_header->setTint(tint);
    if (m_titleLabel)
        m_titleLabel->setColor(tint);
}

void DisclosureGroup::setTitleFont(const QFont& font) {
    if (m_titleLabel)
        m_titleLabel->setFont(font);
    // The header's size comes from its label layout, so its geometry is invalidated after the font
    // changes.
    m_header->updateGeometry();
}
