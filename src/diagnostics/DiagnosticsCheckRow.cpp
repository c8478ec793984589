/*
 * Builds one card of the diagnostics list for a single check and keeps it in step as the check's
 * state changes. The constructor builds the header once (state icon, title, detail text, status
 * badge), and showHeader places it either alone or inside a collapsible group with recovery text
 * and buttons. setCheck refreshes the tone-dependent widgets in place and re-places the header
 * only when the state changes. The user's open/closed choice lives in m_isExpanded, which outlives
 * each group. Recovery buttons route through perform to the callbacks passed in Actions.
 */
#include "DiagnosticsCheckRow.h"

#include "AdaptiveGridLayout.h"
#include "DiagnosticsRecoveryText.h"
#include "DiagnosticsSecondaryButtonStyle.h"
#include "DiagnosticsStatusBadge.h"
#include "DisclosureGroup.h"
#include "Fonts.h"
#include "KitButton.h"
#include "KitLabel.h"
#include "SymbolView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The object name carries the check's raw value, e.g. "diagnosticsRow_backupEngine". m_layout is
// created here before makeHeader and showHeader run, because both rely on it.
DiagnosticsCheckRow::DiagnosticsCheckRow(const DiagnosticsCheckItem& check, Actions actions, QWidget* parent)
    : RoundedPanel(parent), m_check(check), m_actions(std::move(actions)), m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("diagnosticsRow_") + check.id.rawValue());
    setFillColor(panelColor());
    setBorderColor(borderColor());
    setCornerRadius(8);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_layout->setContentsMargins(14, 11, 14, 11);
    m_layout->setSpacing(0);
    m_header = makeHeader();
    showHeader();
}

// Each colour pair gives the dark-scheme value first and the light-scheme value second. The panel
// is white at 0.055 on the dark sheet and white at 0.82 on the light one.
SchemeColor DiagnosticsCheckRow::panelColor() {
    return {SchemeColor::srgb(1, 1, 1, 0.055), SchemeColor::srgb(1, 1, 1, 0.82)};
}

SchemeColor DiagnosticsCheckRow::borderColor() {
    return {SchemeColor::srgb(1, 1, 1, 0.10), SchemeColor::srgb(0, 0, 0, 0.08)};
}

SchemeColor DiagnosticsCheckRow::primaryTextColor() {
    return {SchemeColor::srgb(1, 1, 1), SchemeColor::srgb(0.08, 0.10, 0.12)};
}

SchemeColor DiagnosticsCheckRow::secondaryTextColor() {
    return {SchemeColor::srgb(1, 1, 1, 0.58), SchemeColor::srgb(0, 0, 0, 0.56)};
}

// Icon tint, tile and badge all take their colours from the state's tone. For example,
// needsAttention gives the attention tone, so all three turn orange together.
QWidget* DiagnosticsCheckRow::makeHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("checkHeader"));
    const DiagnosticsTone tone = m_check.state.tone();
    m_icon = new SymbolView(m_check.id.systemImage(), 16, DiagnosticsToneColors::label(tone), header);
    m_icon->setObjectName(QStringLiteral("checkIcon"));
    m_icon->setFrameSize(QSize(34, 34));
    m_icon->setTileColor(DiagnosticsToneColors::background(tone), 8);
    m_title = new KitLabel(m_check.id.title(), header);
    m_title->setObjectName(QStringLiteral("checkTitle"));
    m_title->setFont(Fonts::system(13, QFont::Bold));
    m_title->setColor(primaryTextColor());
    m_detail = new KitLabel(m_check.detail, header);
    m_detail->setObjectName(QStringLiteral("checkDetail"));
    m_detail->setFont(Fonts::system(12, QFont::Medium));
    m_detail->setColor(secondaryTextColor());
    // The detail is capped at two lines so that long results do not stretch the row.
    m_detail->setMaximumLines(2);
    m_badge = new DiagnosticsStatusBadge(m_check.statusLabel(), tone, header);
    m_badge->setObjectName(QStringLiteral("statusBadge"));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    // Only the text column gets stretch, so the icon stays at the left and the badge stays pinned
    // at the right edge.
    layout->addLayout(texts, 1);
    layout->addSpacing(12);
    layout->addWidget(m_badge, 0, Qt::AlignVCenter);
    return header;
}

void DiagnosticsCheckRow::setCheck(const DiagnosticsCheckItem& check) {
    // The comparison has to run before m_check is overwritten; afterwards the two states would
    // always compare equal.
    const bool stateChanged = !(check.state == m_check.state);
    m_check = check;
    const DiagnosticsTone tone = check.state.tone();
    // Only the parts that depend on tone, detail or status are refreshed; the widgets themselves
    // are reused.
    m_icon->setTint(DiagnosticsToneColors::label(tone));
    m_icon->setTileColor(DiagnosticsToneColors::background(tone), 8);
    m_detail->setText(check.detail);
    m_badge->setStatus(check.statusLabel(), tone);
    // A change such as checking to ready still leaves the header plain, and showHeader returns
    // early in that case.
    if (stateChanged)
        showHeader();
    updateAccessibleText();
}

// A check that needs attention shows its header inside a disclosure group; any other shows the
// header alone. The group is rebuilt around the same header and keeps the user's choice.
void DiagnosticsCheckRow::showHeader() {
    const bool needsAttention = m_check.state == DiagnosticsCheckState::needsAttention;
    // The header only needs to move when the first placement is still pending or when the wanted
    // disclosure differs from the current one.
    if (m_headerPlaced && needsAttention == hasDisclosure()) {
        updateAccessibleText();
        return;
    }
    m_headerPlaced = true;
    if (m_group) {
        // The header is made a child of the row before the group is deleted, so it survives and
        // can be placed again.
        m_header->setParent(this);
        m_layout->removeWidget(m_group);
        delete m_group;
    }
    if (needsAttention) {
        // The same header widget becomes the group's label. The group starts in the last state the
        // user chose, and the lambda records every later toggle.
        auto* group = new DisclosureGroup(m_header, m_check.id.title(), this);
        group->setObjectName(QStringLiteral("checkDisclosure"));
        group->setTint(secondaryTextColor());
        group->setContent(makeRecoveryContent());
        group->setExpanded(m_isExpanded);
        connect(group, &DisclosureGroup::expandedChanged, this, [this](bool open) { m_isExpanded = open; });
        m_group = group;
        m_layout->addWidget(group);
    } else {
        m_layout->addWidget(m_header);
        // QWidget::setParent hides a widget, so a header taken out of a group must be shown again.
        m_header->show();
    }
    updateAccessibleText();
}

QWidget* DiagnosticsCheckRow::makeRecoveryContent() const {
    const DiagnosticsRecoveryGuide guide = m_check.id.recoveryGuide();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("recoveryContent"));
    auto* layout = new QVBoxLayout(content);
    // The left margin of 46 equals the 34-pixel icon frame plus the header's 12-pixel spacing,
    // which lines the recovery text up under the title.
    layout->setContentsMargins(46, 12, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new DiagnosticsRecoveryText(QStringLiteral("What this means"), guide.whatHappened));
    layout->addWidget(new DiagnosticsRecoveryText(QStringLiteral("How to fix it"), guide.howToFix));

    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("recoveryActions"));
    auto* gridLayout = new AdaptiveGridLayout(150, 8, 8, grid);
    gridLayout->setContentsMargins(0, 2, 0, 0);
    // The method is const, but connect needs a non-const receiver and perform is non-const.
    auto* self = const_cast<DiagnosticsCheckRow*>(this);
    for (const DiagnosticsRecoveryAction action : guide.actions) {
        KitButton* button = DiagnosticsSecondaryButtonStyle::makeButton(
            action.title(), action.systemImage(), QStringLiteral("recovery_") + action.rawValue());
        // The check's title tells apart buttons with the same label that appear in different rows.
        button->setAccessibleDescription(m_check.id.title());
        connect(button, &QPushButton::clicked, self, [self, action] { self->perform(action); });
        gridLayout->addWidget(button);
    }
    layout->addWidget(grid);
    return content;
}

// An action whose callback is empty does nothing. The chooseDifferentFolder action shares the
// chooseBackupDestination callback.
void DiagnosticsCheckRow::perform(DiagnosticsRecoveryAction action) {
    const auto call = [](const std::function<void()>& callback) {
        if (callback)
            callback();
    };
    switch (action) {
    case DiagnosticsRecoveryAction::runAgain:
        return call(m_actions.runAgain);
    case DiagnosticsRecoveryAction::openTechnicalDetails:
        return call(m_actions.openTechnicalDetails);
    case DiagnosticsRecoveryAction::addProjectLibrary:
        return call(m_actions.openAddProjectLibrary);
    case DiagnosticsRecoveryAction::runLibraryScanAgain:
        return call(m_actions.runLibraryScanAgain);
    case DiagnosticsRecoveryAction::chooseBackupDestination:
    case DiagnosticsRecoveryAction::chooseDifferentFolder:
        return call(m_actions.chooseBackupDestination);
    case DiagnosticsRecoveryAction::openSystemSettings:
        return call(m_actions.openSystemSettings);
    case DiagnosticsRecoveryAction::openSettings:
        return call(m_actions.openSettings);
    }
}

bool DiagnosticsCheckRow::hasDisclosure() const {
    return !m_group.isNull();
}

void DiagnosticsCheckRow::setExpanded(bool expanded) {
    // The value is stored even when no group exists, so a group built later opens as requested.
    m_isExpanded = expanded;
    if (m_group)
        m_group->setExpanded(expanded);
}

QList<KitButton*> DiagnosticsCheckRow::recoveryButtons() const {
    // With no group or no content there are no buttons. Otherwise every KitButton below the
    // content is returned, in the order findChildren yields them.
    if (!m_group || !m_group->content())
        return {};
    return m_group->content()->findChildren<KitButton*>();
}

void DiagnosticsCheckRow::updateAccessibleText() {
    // The description joins the badge text and the detail, e.g. "Needs Attention: " followed by
    // the detail.
    setAccessibleName(m_check.id.title());
    setAccessibleDescription(m_check.statusLabel() + QStringLiteral(": ") + m_check.detail);
}
