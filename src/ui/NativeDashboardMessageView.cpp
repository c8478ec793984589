/*
 * Shows a dashboard message as a panel tinted by its tone: a row of icon and wrapped text, with an
 * optional technical-details disclosure stacked below it. The constructor builds the fixed row
 * once. setMessage swaps the text and the icon, replaces any earlier disclosure and reapplies the
 * colours. A scheme change reapplies them as well, since applyToneColors is the one place that
 * colours the panel, icon, text and details.
 */
#include "NativeDashboardMessageView.h"

#include "DisclosureGroup.h"
#include "Fonts.h"
#include "KitLabel.h"
#include "SelectableTextLabel.h"
#include "SymbolView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

NativeDashboardMessageView::NativeDashboardMessageView(QWidget* parent) : RoundedPanel(parent) {
    setObjectName(QStringLiteral("messageView"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // Built for the default info tone, so the view is complete before any message is set.
    m_icon = new SymbolView(iconName(m_tone), 14, KitTones::labelColor(m_tone));
    m_icon->setObjectName(QStringLiteral("messageIcon"));
    m_text = new KitLabel;
    m_text->setObjectName(QStringLiteral("messageText"));
    m_text->setFont(Fonts::system(13, QFont::DemiBold));
    m_text->setMaximumLines(2);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    // A stretch of 1 gives the text all the width the icon leaves, so it wraps rather than
    // widening the banner.
    row->addWidget(m_text, 1, Qt::AlignVCenter);

    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(14, 12, 14, 12);
    m_stack->setSpacing(10);
    m_stack->addLayout(row);
    onSchemeChange(this, [this] { applyToneColors(); });
}

NativeDashboardMessageView::NativeDashboardMessageView(const QString& text, KitTone tone,
                                                       const std::optional<QString>& technicalDetails,
                                                       QWidget* parent)
    : NativeDashboardMessageView(parent) {
    setMessage(text, tone, technicalDetails);
}

void NativeDashboardMessageView::setMessage(const QString& text, KitTone tone,
                                            const std::optional<QString>& technicalDetails) {
    m_tone = tone;
    m_text->setText(text);
    m_icon->setSymbolName(iconName(tone));
    setAccessibleName(text);

    // Each message discards the previous disclosure, so details never pile up in the stack and the
    // new one starts closed.
    delete m_disclosure;
    m_disclosure = nullptr;
    m_details = nullptr;
    // Details made only of spaces or newlines show no disclosure.
    if (technicalDetails && !technicalDetails->trimmed().isEmpty()) {
        m_details = new SelectableTextLabel(*technicalDetails);
        m_details->setObjectName(QStringLiteral("technicalDetailsText"));
        m_details->setFont(Fonts::monospaced(11));
        m_details->setContentsMargins(0, 6, 0, 0);

        m_disclosure = new DisclosureGroup(QStringLiteral("Technical Details"));
        m_disclosure->setObjectName(QStringLiteral("technicalDetails"));
        m_disclosure->setTitleFont(Fonts::system(12, QFont::DemiBold));
        m_disclosure->setContent(m_details);
        // Added after the row, so it sits below the message text.
        m_stack->addWidget(m_disclosure);
    }
    applyToneColors();
}

QString NativeDashboardMessageView::iconName() const {
    return iconName(m_tone);
}

QString NativeDashboardMessageView::iconName(KitTone tone) {
    switch (tone) {
    case KitTone::success:
        return QStringLiteral("checkmark.circle.fill");
    case KitTone::attention:
    // Attention and critical share the warning triangle, and their tint tells them apart.
    case KitTone::critical:
        return QStringLiteral("exclamationmark.triangle.fill");
    case KitTone::info:
    case KitTone::neutral:
        break;
    }
    return QStringLiteral("info.circle.fill");
}

void NativeDashboardMessageView::applyToneColors() {
    const SchemeColor label = KitTones::labelColor(m_tone);
    setFillColor(KitTones::backgroundColor(m_tone));
    setBorderColor(KitTones::borderColor(m_tone));
    m_icon->setTint(label);
    // Texts take the tone's hue at a readable depth; the icon keeps the tone's own colour.
    const SchemeColor text = KitTones::textColor(m_tone);
    m_text->setColor(text);
    // The disclosure and the details label exist only while the message has technical details.
    if (m_disclosure)
        m_disclosure->setTint(text);
    if (m_details)
        m_details->setTextColor(text);
}
