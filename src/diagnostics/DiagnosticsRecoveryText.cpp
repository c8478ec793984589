/*
 * Shows one block of a check's recovery explanation: a small bold heading above the body text.
 * Both use the secondary label colour, with no outer margins and a 3-pixel gap, so the blocks
 * stack evenly inside the recovery content.
 */
#include "DiagnosticsRecoveryText.h"

#include "Fonts.h"
#include "KitLabel.h"
#include "SystemColors.h"

#include <QVBoxLayout>

DiagnosticsRecoveryText::DiagnosticsRecoveryText(const QString& title, const QString& text, QWidget* parent)
    : QWidget(parent), m_title(new KitLabel(title)), m_text(new KitLabel(text)) {
    m_title->setObjectName(QStringLiteral("recoveryTitle"));
    m_title->setFont(Fonts::system(11, QFont::Bold));
    m_title->setColor(SystemColors::secondaryLabel());
    m_text->setObjectName(QStringLiteral("recoveryText"));
    m_text->setFont(Fonts::system(12, QFont::Medium));
    m_text->setColor(SystemColors::secondaryLabel());
    m_text->setMaximumLines(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(m_title);
    layout->addWidget(m_text);
}
