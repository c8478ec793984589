/*
 * Lays out a summary tile: an icon tile on the left, aligned to the top, and a column of title,
 * value and detail labels that fills the rest. Only the icon and its tile carry the tone. The
 * panel and the texts use the card's fixed scheme colours, so setTone touches the icon alone. Each
 * text setter refreshes the card's accessible name and description.
 */
#include "NativeDashboardSummaryCard.h"

#include "Fonts.h"
#include "KitLabel.h"
#include "SymbolView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

NativeDashboardSummaryCard::NativeDashboardSummaryCard(const QString& title, const QString& value,
                                                       const QString& detail, KitTone tone,
                                                       const QString& systemImage, QWidget* parent)
    : RoundedPanel(parent), m_tone(tone) {
    setObjectName(QStringLiteral("summaryCard"));
    setFillColor(panelColor());
    setBorderColor(borderColor());
    setMinimumHeight(126);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    m_icon = new SymbolView(systemImage, 18, KitTones::labelColor(tone));
    m_icon->setFrameSize(QSize(36, 36));
    m_icon->setTileColor(KitTones::backgroundColor(tone), 8);

    m_title = new KitLabel(title);
    m_title->setObjectName(QStringLiteral("summaryTitle"));
    m_title->setFont(Fonts::system(12, QFont::Bold));
    m_title->setColor(secondaryTextColor());

    m_value = new KitLabel(value);
    m_value->setObjectName(QStringLiteral("summaryValue"));
    m_value->setFont(Fonts::system(24, QFont::Bold));
    m_value->setColor(primaryTextColor());
    // Example: the 24-point value may shrink to 24 × 0.72 ≈ 17.3 points before it is elided.
    m_value->setMinimumScale(0.72);

    m_detail = new KitLabel(detail);
    m_detail->setObjectName(QStringLiteral("summaryDetail"));
    m_detail->setFont(Fonts::system(12, QFont::Medium));
    m_detail->setColor(secondaryTextColor());
    m_detail->setMaximumLines(2);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(m_title);
    texts->addWidget(m_value);
    texts->addWidget(m_detail);
    // The stretch keeps the three labels at the top when the card is taller than they need.
    texts->addStretch();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(13);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    // Sets the accessible texts once from the initial labels; the setters keep them current after
    // that.
    updateAccessibleText();
}

void NativeDashboardSummaryCard::setTitle(const QString& title) {
    m_title->setText(title);
    updateAccessibleText();
}

void NativeDashboardSummaryCard::setValue(const QString& value) {
    m_value->setText(value);
    updateAccessibleText();
}

void NativeDashboardSummaryCard::setDetail(const QString& detail) {
    m_detail->setText(detail);
    updateAccessibleText();
}

void NativeDashboardSummaryCard::setTone(KitTone tone) {
    m_tone = tone;
    m_icon->setTint(KitTones::labelColor(tone));
    m_icon->setTileColor(KitTones::backgroundColor(tone), 8);
}

void NativeDashboardSummaryCard::setSystemImage(const QString& name) {
    m_icon->setSymbolName(name);
}

void NativeDashboardSummaryCard::updateAccessibleText() {
    setAccessibleName(m_title->text());
    // Example: a value of "42" and a detail of "3 new" give the description "42, 3 new".
    setAccessibleDescription(m_value->text() + QStringLiteral(", ") + m_detail->text());
}

SchemeColor NativeDashboardSummaryCard::panelColor() {
    // Each colour here pairs a first shade with a second. The first panel shade goes with the
    // first text shade, so a dark panel takes white text and a white panel takes near-black text.
    return {SchemeColor::srgb(0.07, 0.10, 0.12), QColor(Qt::white)};
}

SchemeColor NativeDashboardSummaryCard::borderColor() {
    return {SchemeColor::srgb(1, 1, 1, 0.08), SchemeColor::srgb(0, 0, 0, 0.08)};
}

SchemeColor NativeDashboardSummaryCard::primaryTextColor() {
    return {QColor(Qt::white), SchemeColor::srgb(0.08, 0.10, 0.12)};
}

SchemeColor NativeDashboardSummaryCard::secondaryTextColor() {
    return {SchemeColor::srgb(1, 1, 1, 0.62), SchemeColor::srgb(0, 0, 0, 0.58)};
}
