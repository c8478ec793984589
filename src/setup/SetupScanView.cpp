/*
 * Builds the scan screen: a sidebar, and a scrolling content column with the header, a card of
 * check rows, a hint, and a recovery panel. SetupState drives everything through signals. The
 * checks signal rebuilds or updates the rows, and five status signals refresh the status line, the
 * hint, the panel and its two optional texts. Button actions and the show-time rule call back into
 * the state through a guarded pointer, so they do nothing once the state is gone.
 */
#include "SetupScanView.h"

#include "Fonts.h"
#include "SetupButton.h"
#include "SetupPalette.h"
#include "SetupProductCard.h"
#include "SetupScanRow.h"
#include "SetupScreenLayout.h"
#include "SetupState.h"
#include "SetupSystemColors.h"
#include "SetupText.h"
#include "ScrollToFocus.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using SetupScreenLayout::localized;

using Screen = SetupPalette::Screen;

// Returns a function rather than a colour, so the scan palette's role is looked up each time it is
// called.
std::function<QColor()> color(QColor SetupPalette::*member) {
    return SetupPalette::role(Screen::scan, member);
}

using SetupScreenLayout::text;

SetupText* wrapped(const QString& value, qreal points, QFont::Weight weight, std::function<QColor()> tint,
                   QWidget* parent) {
    return SetupScreenLayout::wrappedText(value, points, weight, std::move(tint), parent);
}

QWidget* hairline(Qt::Orientation orientation, QWidget* parent) {
    return SetupScreenLayout::hairline(Screen::scan, orientation, parent);
}

// A card surface with the scan palette's card fill, border and a radius of 8; used for both the
// rows card and the recovery panel.
SetupSurface* card(QWidget* parent) {
    auto* surface = new SetupSurface(parent);
    surface->setFill(color(&SetupPalette::cardColor));
    surface->setBorder(color(&SetupPalette::borderColor));
    surface->setRadius(8);
    return surface;
}

} // namespace

// Content is built before assemble places it. The two refresh calls at the end fill the rows and
// status once, since the signals only report later changes.
SetupScanView::SetupScanView(SetupState* state, QWidget* parent)
    : SetupBackground(color(&SetupPalette::backgroundColor), parent), m_state(state) {
    setObjectName(QStringLiteral("setupScanView"));
    // A long recovery text scrolls instead of growing the window.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    ScrollToFocus::apply(scroll);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(makeContent());
    scroll->widget()->setAutoFillBackground(false);
    SetupScreenLayout::assemble(this, Screen::scan, makeSidebar(), scroll);

    connect(state, &SetupState::checksChanged, this, &SetupScanView::refreshRows);
    // Each of these five signals triggers the same full status refresh.
    for (auto signal : {&SetupState::scanStatusTextChanged, &SetupState::didScanFailChanged,
                        &SetupState::isShowingAdvancedSetupChanged, &SetupState::isShowingDetailsChanged,
                        &SetupState::recoveryDetailChanged})
        connect(state, signal, this, &SetupScanView::refreshStatus);
    refreshRows();
    refreshStatus();
}

QWidget* SetupScanView::makeSidebar() {
    SetupBackground* sidebar =
        SetupScreenLayout::sidebar(Screen::scan, QStringLiteral("setupScanSidebar"), this);
    using State = SetupScanSidebarStep::State;
    // A fixed list: it does not follow the scan's progress.
    SetupScreenLayout::addSteps(sidebar, Screen::scan,
                                {{localized("Welcome"), State::complete},
                                 {localized("Preparing"), State::active},
                                 {localized("Backup Location"), State::upcoming},
                                 {localized("Schedule"), State::upcoming},
                                 {localized("Summary"), State::upcoming},
                                 {localized("Finish"), State::upcoming}});
    // Kept so that refreshStatus can flag the product card when a scan fails.
    m_card = SetupScreenLayout::addProductCard(sidebar, Screen::scan);
    return sidebar;
}

QWidget* SetupScanView::makeContent() {
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(28, 30, 24, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(10);
    titles->addWidget(text(localized("Preparing Your System"), 24, QFont::Bold,
                           color(&SetupPalette::primaryTextColor), content));
    // The status line starts empty and is filled by refreshStatus. An ignored horizontal policy
    // stops long status text from widening the layout.
    m_statusLine = text(QString(), 14, QFont::Normal, color(&SetupPalette::secondaryTextColor), content);
    m_statusLine->setObjectName(QStringLiteral("setupScanStatusText"));
    m_statusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    titles->addWidget(m_statusLine);
    header->addLayout(titles, 1);
    auto* cancel = new SetupButton(SetupButton::Look::scanSecondary, localized("Cancel Setup"), content);
    cancel->setObjectName(QStringLiteral("setupCancelSetupButton"));
    // The state is held by a guarded pointer, so a click after the state is destroyed does
    // nothing.
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            m_state->reset();
    });
    header->addWidget(cancel, 0, Qt::AlignTop);
    layout->addLayout(header);
    layout->addSpacing(18);

    // The rows and dividers are added later, by refreshRows.
    m_rowsCard = card(content);
    m_rowsCard->setObjectName(QStringLiteral("setupScanRows"));
    m_rowsLayout = new QVBoxLayout(m_rowsCard);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    layout->addWidget(m_rowsCard);

    // The hint and the recovery panel take turns: refreshStatus shows the hint only while the scan
    // has not failed.
    m_hint = text(localized("This may take a few moments. Please keep this window open."), 12, QFont::Normal,
                  color(&SetupPalette::secondaryTextColor), content);
    m_hint->setObjectName(QStringLiteral("setupScanHint"));
    m_hint->setContentsMargins(0, 18, 0, 0);
    layout->addWidget(m_hint);
    m_recoveryPanel = makeRecoveryPanel(content);
    layout->addWidget(m_recoveryPanel);
    layout->addStretch(1);
    return content;
}

QWidget* SetupScanView::makeRecoveryPanel(QWidget* parent) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("setupRecoveryPanel"));
    auto* outer = new QVBoxLayout(holder);
    outer->setContentsMargins(0, 20, 0, 0);
    SetupSurface* panel = card(holder);
    outer->addWidget(panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(14);
    layout->addWidget(
        text(localized("Almost done."), 14, QFont::Bold, color(&SetupPalette::primaryTextColor), panel));
    layout->addWidget(wrapped(localized("We couldn't complete one check automatically.\n\nChoose one of the "
                                        "options below and we'll continue from there.\n\nNo changes have "
                                        "been made."),
                              12, QFont::Normal, color(&SetupPalette::secondaryTextColor), panel));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // The lambda captures by reference, which holds only because it is called within this
    // function. Each action receives the state and runs only while that state still exists.
    const auto addButton = [&](const QString& title, const char* name, std::function<QColor()> tint,
                               std::function<void(SetupState*)> action) {
        auto* button = new SetupButton(SetupButton::Look::scanRecovery, title, panel);
        button->setObjectName(QString::fromUtf8(name));
        button->setTint(std::move(tint));
        connect(button, &QAbstractButton::clicked, this, [this, action] {
            if (m_state)
                action(m_state);
        });
        buttons->addWidget(button);
    };
    addButton(localized("Run Scan Again"), "setupRunScanAgainButton", &SetupSystemColors::green,
              [](SetupState* state) { state->runChecks(); });
    addButton(localized("Advanced Setup"), "setupAdvancedSetupButton", &SetupSystemColors::blue,
              [](SetupState* state) { state->showAdvancedSetup(); });
    addButton(localized("Technical Details"), "setupTechnicalDetailsButton", &SetupSystemColors::gray,
              [](SetupState* state) { state->showDetails(); });
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Hidden until the state reports that advanced setup is being shown.
    m_advancedText =
        wrapped(localized("Advanced Setup lets you choose manual locations and settings for this "
                          "workstation."),
                12, QFont::Normal, color(&SetupPalette::secondaryTextColor), panel);
    m_advancedText->setObjectName(QStringLiteral("setupAdvancedSetupText"));
    m_advancedText->setContentsMargins(0, 2, 0, 0);
    layout->addWidget(m_advancedText);
    // The text starts empty; refreshStatus sets it to the recovery detail and shows it only while
    // details are shown.
    m_detailText = wrapped(QString(), 12, QFont::Normal, color(&SetupPalette::secondaryTextColor), panel);
    m_detailText->setObjectName(QStringLiteral("setupRecoveryDetailText"));
    m_detailText->setContentsMargins(0, 2, 0, 0);
    layout->addWidget(m_detailText);
    return holder;
}

// If the check ids match the existing rows in the same order, each row is updated in place and its
// widget is kept. Otherwise every row and divider is rebuilt. For example, five checks give rows
// setupScanRow0 to setupScanRow4, with four dividers between them.
void SetupScanView::refreshRows() {
    if (!m_state)
        return;
    const QList<SetupCheck> checks = m_state->checks();
    bool sameRows = checks.size() == m_rows.size();
    for (qsizetype i = 0; sameRows && i < checks.size(); ++i)
        sameRows = m_rows.at(i)->check().id == checks.at(i).id;
    if (sameRows) {
        for (qsizetype i = 0; i < checks.size(); ++i)
            m_rows.at(i)->setCheck(checks.at(i));
        return;
    }
    // Deleting the widgets also removes them from m_rowsLayout, so the new rows start in an empty
    // card.
    qDeleteAll(m_rows);
    qDeleteAll(m_rowDividers);
    m_rows.clear();
    m_rowDividers.clear();
    for (qsizetype i = 0; i < checks.size(); ++i) {
        auto* row = new SetupScanRow(checks.at(i), m_rowsCard);
        row->setObjectName(QStringLiteral("setupScanRow") + QString::number(i));
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
        if (i + 1 < checks.size()) {
            QWidget* divider = hairline(Qt::Horizontal, m_rowsCard);
            m_rowsLayout->addWidget(divider);
            m_rowDividers.append(divider);
        }
    }
}

// Every visibility depends on the state at call time, so this can run after any of the five
// signals.
void SetupScanView::refreshStatus() {
    if (!m_state)
        return;
    const bool failed = m_state->didScanFail();
    m_statusLine->setText(m_state->scanStatusText());
    m_card->setNeedsAttention(failed);
    m_hint->setVisible(!failed);
    m_recoveryPanel->setVisible(failed);
    m_advancedText->setVisible(m_state->isShowingAdvancedSetup());
    m_detailText->setText(m_state->recoveryDetail());
    m_detailText->setVisible(m_state->isShowingDetails());
}

// A zero-delay timer delays the check until the current event has been handled.
void SetupScanView::showEvent(QShowEvent* event) {
    SetupBackground::showEvent(event);
    // After the action that brought the screen up has finished (it may start the scan itself).
    QTimer::singleShot(0, this, &SetupScanView::applyAppearRule);
}

// A scan starts only when the screen is visible, no scan is running and every check is still
// waiting. An empty check list passes the loop, so it also starts a scan.
void SetupScanView::applyAppearRule() {
    if (!m_state || !isVisible() || m_state->isScanning())
        return;
    for (const SetupCheck& check : m_state->checks()) {
        if (check.status != SetupCheck::Status::waiting)
            return;
    }
    m_state->runChecks();
}
