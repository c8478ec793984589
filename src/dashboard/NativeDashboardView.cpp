/*
 * Builds the dashboard screen: header, four summary cards, action bar, message banner, library
 * section and footer, in a scrolling column at most 1280 px wide. State flows one way. The
 * engine's stateChanged and the store's signals call the update methods, which read the current
 * values and write only what changed. Buttons and cards call the controller, which emits the
 * requests that present the add and edit sheets. showEvent starts the controller's observing and
 * runs prepareDashboard on the first show only. hideEvent stops observing unless the hide was
 * spontaneous.
 */
#include "NativeDashboardView.h"

#include "AccessibleRole.h"
#include "AdaptiveGridLayout.h"
#include "AppConstants.h"
#include "Contrast.h"
#include "Fonts.h"
#include "KitButton.h"
#include "KitLabel.h"
#include "NativeDashboardBadges.h"
#include "NativeDashboardButtonStyles.h"
#include "NativeDashboardEmptyState.h"
#include "NativeDashboardInfoSheetView.h"
#include "NativeDashboardMessageView.h"
#include "NativeDashboardPalette.h"
#include "NativeDashboardParts.h"
#include "NativeDashboardStore.h"
#include "NativeDashboardSummary.h"
#include "NativeDashboardSummaryCard.h"
#include "NativeProjectLibraryCard.h"
#include "PythonService.h"
#include "ScrollToFocus.h"
#include "SymbolView.h"
#include "Workspace.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace NativeDashboardParts;

// The controller is created as a child of the view, so it is deleted with the view. The view owns
// the library cards it creates.
NativeDashboardView::NativeDashboardView(PythonService* pythonService, NativeDashboardStore* dashboardStore,
                                         bool isDeveloperModeEnabled,
                                         std::function<void()> openLegacyDashboard, QWidget* parent)
    : QWidget(parent), m_pythonService(pythonService), m_store(dashboardStore),
      m_isDeveloperModeEnabled(isDeveloperModeEnabled), m_openLegacyDashboard(std::move(openLegacyDashboard)),
      m_controller(new NativeDashboardController(pythonService, dashboardStore, this)) {
    setObjectName(QStringLiteral("nativeDashboard"));
    AccessibleRole::publish("NativeDashboardView", QAccessible::Grouping);
    setAccessibleName(QStringLiteral("KOLVANE Project Backup"));

    // The column is capped at 1280 px. In the row below, the column takes stretch 1 up to that cap
    // and the trailing stretch takes the rest, so on wide windows the column stays at the left.
    auto* column = new QWidget;
    column->setMaximumWidth(1280);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(32, 28, 32, 28);
    stack->setSpacing(22);
    stack->addWidget(makeHeader());
    stack->addWidget(makeSummary());
    stack->addWidget(makeActionBar());
    // The banner starts hidden, and updateMessage shows it only while the store has an action
    // message.
    m_messageView = new NativeDashboardMessageView;
    m_messageView->setObjectName(QStringLiteral("dashboardMessage"));
    m_messageView->hide();
    stack->addWidget(m_messageView);
    stack->addWidget(makeLibrarySection());
    QWidget* footer = makeFooter();
    footer->setContentsMargins(0, 4, 0, 0);
    stack->addWidget(footer);
    stack->addStretch(1);

    // A radius of 0 and an empty border colour make the background a flat rectangle that fills the
    // viewport.
    auto* background = new RoundedPanel;
    background->setObjectName(QStringLiteral("dashboardBackground"));
    background->setCornerRadius(0);
    background->setBorderColor(SchemeColor());
    background->setFillColor(NativeDashboardPalette::backgroundColor());
    auto* row = new QHBoxLayout(background);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(column, 1);
    row->addStretch(0);

    m_scrollArea = new QScrollArea;
    m_scrollArea->setObjectName(QStringLiteral("dashboardScrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // A resizable widget follows the viewport's width, so the summary grid and the wrapping labels
    // reflow. A horizontal scroll bar appears only when the content's minimum width exceeds the
    // viewport.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes to the controls inside; the scroll area itself is no stop.
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    ScrollToFocus::apply(m_scrollArea);
    m_scrollArea->setWidget(background);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scrollArea);

    // Without an engine host, no engine signal is connected, and the update methods treat the
    // engine as stopped.
    if (m_pythonService)
        connect(m_pythonService, &PythonService::stateChanged, this, [this] {
            updateEngineState();
            updateSummary();
        });
    if (m_store) {
        // A library change updates both the cards and the summary, because the count, the last and
        // next backup and the health all come from the libraries. The running IDs change only the
        // cards.
        connect(m_store, &NativeDashboardStore::librariesChanged, this, [this] {
            updateLibraries();
            updateSummary();
        });
        connect(m_store, &NativeDashboardStore::runningLibraryBackupIDsChanged, this,
                &NativeDashboardView::updateLibraries);
        connect(m_store, &NativeDashboardStore::configurationMessageChanged, this,
                &NativeDashboardView::updateSummary);
        connect(m_store, &NativeDashboardStore::actionMessageChanged, this,
                &NativeDashboardView::updateMessage);
        connect(m_store, &NativeDashboardStore::isFullBackupRunningChanged, this,
                &NativeDashboardView::updateFullBackupButton);
    }
    connect(m_controller, &NativeDashboardController::addLibraryRequested, this,
            &NativeDashboardView::presentAddSheet);
    connect(m_controller, &NativeDashboardController::editLibraryRequested, this,
            &NativeDashboardView::presentEditSheet);

    // One pass of every update fills the freshly built widgets before any signal arrives. The
    // summary cards and badge already exist, because the make functions ran above.
    updateEngineState();
    updateSummary();
    updateFullBackupButton();
    updateMessage();
    updateLibraries();
}

NativeDashboardView::~NativeDashboardView() = default;

// Layout ---------------------------------------------------------------------------------------

QWidget* NativeDashboardView::makeHeader() {
    // The header is the product title with its version badge, a "Made by" credit link below it,
    // and the Manual button and engine badge to the right.
    KitLabel* product = label(QStringLiteral("KOLVANE Project Backup"), Fonts::system(30, QFont::Bold),
                              NativeDashboardPalette::primaryTextColor(), QStringLiteral("productName"));
    auto* version = new NativeDashboardVersionBadge(AppConstants::versionDisplay());
    version->setObjectName(QStringLiteral("versionBadge"));
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    KitBadge::addOnBaseline(titleRow, product, version);
    titleRow->addStretch(1);

    KitLabel* madeBy = label(QStringLiteral("Made by"), Fonts::system(13, QFont::Medium),
                             NativeDashboardPalette::secondaryTextColor(), QStringLiteral("madeByLabel"));
    auto* makerLink = new QPushButton(QStringLiteral("ORVELLE LABS"));
    makerLink->setObjectName(QStringLiteral("makerLink"));
    makerLink->setFlat(true);
    makerLink->setCursor(Qt::PointingHandCursor);
    makerLink->setFont(Fonts::system(13, QFont::Medium));
    // The accent as deep as the window background needs for the link to read, in either scheme.
    const auto colorLink = [makerLink] {
        const SchemeColor color = Contrast::readableOnSurface(NativeDashboardPalette::accentColor(),
                                                              NativeDashboardPalette::backgroundColor());
        makerLink->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }")
                                     .arg(color.resolved().name()));
    };
    // The stylesheet holds one resolved colour name, so it is applied now and again on every
    // scheme change.
    colorLink();
    onSchemeChange(makerLink, colorLink);
    // The tooltip shows the link's URL, and a click opens the same URL.
    makerLink->setToolTip(AppConstants::orvelleLabsURL().toString());
    connect(makerLink, &QAbstractButton::clicked, this,
            [] { Workspace::openUrl(AppConstants::orvelleLabsURL()); });
    auto* creditRow = new QHBoxLayout;
    creditRow->setSpacing(4);
    creditRow->addWidget(madeBy);
    creditRow->addWidget(makerLink);
    creditRow->addStretch(1);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(8);
    titles->addLayout(titleRow);
    titles->addLayout(creditRow);

    KitButton* manual = button(QStringLiteral("Manual"), QStringLiteral("questionmark.circle"),
                               NativeDashboardSecondaryButtonStyle{false}.look(),
                               QStringLiteral("Open the product manual."), QStringLiteral("manualButton"));
    connect(manual, &QAbstractButton::clicked, this, [] { Workspace::openUrl(AppConstants::manualURL()); });
    // The badge starts empty and neutral. The constructor's updateEngineState fills it in.
    m_engineBadge = new NativeDashboardStatusBadge({}, KitTone::neutral);
    m_engineBadge->setObjectName(QStringLiteral("engineBadge"));
    auto* trailing = new QHBoxLayout;
    trailing->setSpacing(10);
    trailing->addWidget(manual);
    trailing->addWidget(m_engineBadge);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("dashboardHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addLayout(titles, 1);
    row->addLayout(trailing);
    // The buttons stay at the top when the titles on the left grow taller.
    row->setAlignment(trailing, Qt::AlignTop);
    return header;
}

QWidget* NativeDashboardView::makeSummary() {
    auto* summary = new QWidget;
    summary->setObjectName(QStringLiteral("summaryGrid"));
    auto* grid = new AdaptiveGridLayout(210, 14, 14, summary);
    grid->setContentsMargins(0, 0, 0, 0);
    // updateSummary fills these cards by position from cards(), so there must be at least as many
    // cards here as the four that cards() returns.
    for (int position = 0; position < 4; ++position) {
        auto* card = new NativeDashboardSummaryCard({}, {}, {}, KitTone::neutral, {});
        m_summaryCards.append(card);
        grid->addWidget(card);
    }
    return summary;
}

QWidget* NativeDashboardView::makeActionBar() {
    KitButton* add =
        button(QStringLiteral("Add Library"), QStringLiteral("plus"),
               NativeDashboardSuccessButtonStyle{false}.look(),
               QStringLiteral("Add or discover Project Libraries."), QStringLiteral("addLibraryButton"));
    // Add Library passes false, so the add sheet does not start discovery on its own.
    connect(add, &QAbstractButton::clicked, this, [this] { m_controller->openAddLibrary(false); });
    // The button is built blank. updateFullBackupButton sets its text, symbol and enabled state.
    m_fullBackup = button({}, {}, NativeDashboardSuccessButtonStyle{false}.look(),
                          QStringLiteral("Start a full backup."), QStringLiteral("fullBackupButton"));
    // The click only opens the confirmation, and startFullBackup runs from that dialog's Start
    // button.
    connect(m_fullBackup, &QAbstractButton::clicked, this,
            &NativeDashboardView::presentFullBackupConfirmation);
    KitButton* refresh = button(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"),
                                NativeDashboardSecondaryButtonStyle{false}.look(),
                                QStringLiteral("Refresh dashboard status."), QStringLiteral("refreshButton"));
    // The returned task is not awaited, and the controller guards its own lifetime during the
    // wait.
    connect(refresh, &QAbstractButton::clicked, this, [this] { m_controller->refreshDashboard(); });
    KitButton* email =
        button(QStringLiteral("Email Alert"), QStringLiteral("envelope"),
               NativeDashboardSecondaryButtonStyle{false}.look(),
               QStringLiteral("Open email alert settings."), QStringLiteral("emailAlertButton"));
    // Email Alert opens only an information sheet that points to the Legacy Dashboard.
    connect(email, &QAbstractButton::clicked, this,
            [this] { presentInfoSheet(NativeDashboardInfoSheetModel::emailAlerts()); });

    auto* bar = new RoundedPanel;
    bar->setObjectName(QStringLiteral("actionBar"));
    bar->setFillColor(NativeDashboardPalette::panelColor());
    bar->setBorderColor(NativeDashboardPalette::borderColor());
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(add);
    row->addWidget(m_fullBackup);
    row->addWidget(refresh);
    row->addWidget(new NativeDashboardDivider(Qt::Vertical, 22));
    row->addWidget(email);
    row->addStretch(1);
    return bar;
}

QWidget* NativeDashboardView::makeLibrarySection() {
    KitLabel* title =
        label(QStringLiteral("Project Libraries"), Fonts::system(20, QFont::Bold),
              NativeDashboardPalette::primaryTextColor(), QStringLiteral("librarySectionTitle"));
    KitLabel* subtitle = label(QStringLiteral("Review protection status and start a backup when needed."),
                               Fonts::system(13, QFont::Medium), NativeDashboardPalette::secondaryTextColor(),
                               QStringLiteral("librarySectionSubtitle"));
    subtitle->setMaximumLines(0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    KitButton* refresh =
        button(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"),
               NativeDashboardSecondaryButtonStyle{false}.look(),
               QStringLiteral("Refresh Project Libraries."), QStringLiteral("libraryRefreshButton"));
    connect(refresh, &QAbstractButton::clicked, this, [this] { m_controller->refreshDashboard(); });
    auto* header = new QHBoxLayout;
    header->addLayout(titles, 1);
    header->addWidget(refresh, 0, Qt::AlignVCenter);

    // The empty state gets its own copy of the legacy callback.
    m_emptyState = new NativeDashboardEmptyState(m_openLegacyDashboard);
    // updateLibraries shows either this card list or the empty state, never both.
    m_cardList = new QWidget;
    m_cardList->setObjectName(QStringLiteral("libraryCards"));
    m_cardLayout = new QVBoxLayout(m_cardList);
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    m_cardLayout->setSpacing(10);

    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("librarySection"));
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    stack->addLayout(header);
    stack->addWidget(m_emptyState);
    stack->addWidget(m_cardList);
    return section;
}

QWidget* NativeDashboardView::makeFooter() {
    KitLabel* ready = label(QStringLiteral("Native dashboard ready."), Fonts::system(12, QFont::Medium),
                            NativeDashboardPalette::secondaryTextColor(), QStringLiteral("footerText"));
    KitButton* exportReport =
        button(QStringLiteral("Export Current Config Debug Report"), QStringLiteral("doc.on.clipboard"),
               NativeDashboardSecondaryButtonStyle{true}.look(),
               QStringLiteral("Copy the current configuration debug report."),
               QStringLiteral("exportDebugReportButton"));
    // Without a store, the export button does nothing.
    connect(exportReport, &QAbstractButton::clicked, this, [this] {
        if (m_store)
            m_store->copyCurrentConfigDebugReport();
    });
    KitButton* legacy = openLegacyDashboardButton(true);
    legacy->setObjectName(QStringLiteral("footerOpenLegacyDashboardButton"));
    connect(legacy, &QAbstractButton::clicked, this, [this] {
        if (m_openLegacyDashboard)
            m_openLegacyDashboard();
    });
    // Both footer buttons depend on developer mode. setDeveloperModeEnabled toggles the same two
    // widgets later, while the "ready" text always stays visible.
    m_developerButtons = {exportReport, legacy};

    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("dashboardFooter"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(ready, 1);
    row->addWidget(exportReport);
    row->addWidget(legacy);
    for (QWidget* item : m_developerButtons)
        item->setVisible(m_isDeveloperModeEnabled);
    return footer;
}

void NativeDashboardView::setDeveloperModeEnabled(bool enabled) {
    m_isDeveloperModeEnabled = enabled;
    for (QWidget* item : m_developerButtons)
        item->setVisible(enabled);
}

// State ------------------------------------------------------------------------------------------

void NativeDashboardView::updateEngineState() {
    // A missing engine host reads as a stopped engine, so the badge shows Stopped with a neutral
    // tone.
    const EngineState state = m_pythonService ? m_pythonService->state() : EngineState::stopped();
    const NativeDashboardSummary::Badge badge = NativeDashboardSummary::engineStatus(state);
    setBadge(m_engineBadge, badge.title, KitTones::from(badge.tone));
}

void NativeDashboardView::updateSummary() {
    // Without a store, the cards keep whatever they showed before, which is blank right after
    // construction.
    if (!m_store)
        return;
    const EngineState state = m_pythonService ? m_pythonService->state() : EngineState::stopped();
    const QList<NativeDashboardSummary::Card> values =
        NativeDashboardSummary::cards(state, m_store->libraries(), m_store->configurationMessage());
    // The loop runs over cards()'s result and indexes m_summaryCards with the same position, so
    // position 3 is System Health.
    for (qsizetype position = 0; position < values.size(); ++position) {
        NativeDashboardSummaryCard* card = m_summaryCards.at(position);
        const NativeDashboardSummary::Card& value = values.at(position);
        card->setTitle(value.title);
        card->setValue(value.value);
        card->setDetail(value.detail);
        // The tone and icon are compared before they are set. Title, value and detail go through
        // the card's setters on every pass.
        if (card->tone() != KitTones::from(value.tone))
            card->setTone(KitTones::from(value.tone));
        if (card->iconView()->symbolName() != value.systemImage)
            card->setSystemImage(value.systemImage);
    }
}

void NativeDashboardView::updateFullBackupButton() {
    // With no store, the button reads "Full Backup Now" and stays enabled.
    const bool running = m_store && m_store->isFullBackupRunning();
    setButton(m_fullBackup,
              running ? QStringLiteral("Full Backup Running") : QStringLiteral("Full Backup Now"),
              running ? QStringLiteral("hourglass") : QStringLiteral("externaldrive.badge.plus"), !running);
}

void NativeDashboardView::updateMessage() {
    // A missing store counts the same as no message.
    const std::optional<NativeDashboardActionMessage> message =
        m_store ? m_store->actionMessage() : std::optional<NativeDashboardActionMessage>();
    // Clearing the stored ID means a later message, even one with the old ID, is set into the
    // banner afresh.
    if (!message) {
        m_shownMessageID.reset();
        m_messageView->hide();
        return;
    }
    // The same banner again keeps its disclosure as the user left it.
    if (m_shownMessageID != message->id)
        m_messageView->setMessage(message->text, KitTones::from(message->tone), message->technicalDetails);
    // For example, banner A is shown and the user opens its technical details. The store
    // republishes A, so setMessage is skipped and the details stay open. A message with a new ID B
    // replaces the banner's content.
    m_shownMessageID = message->id;
    m_messageView->show();
}

// Cards are keyed by library.index and reused across reloads. For libraries [3, 1] with existing
// cards for 1 and 2, card 1 is updated and moved to position 1, card 3 is created and inserted at
// position 0, and card 2 is deleted.
void NativeDashboardView::updateLibraries() {
    if (!m_store)
        return;
    // A duplicate index in the list would share one card and one map entry.
    const QList<NativeProjectLibrary> libraries = m_store->libraries();
    QSet<qint64> present;
    for (qsizetype position = 0; position < libraries.size(); ++position) {
        const NativeProjectLibrary& library = libraries.at(position);
        present.insert(library.index);
        const bool running = m_store->isLibraryBackupRunning(library);
        NativeProjectLibraryCard* card = m_cards.value(library.index);
        if (card) {
            card->setLibrary(library, running);
        } else {
            card = makeCard(library, running);
            m_cards.insert(library.index, card);
        }
        // Cards follow the list order; a card only moves when the order changed.
        if (m_cardLayout->indexOf(card) != position) {
            m_cardLayout->removeWidget(card);
            m_cardLayout->insertWidget(int(position), card);
        }
    }
    // Every card whose index is no longer in the list is deleted. Deleting the widget also takes
    // it out of the layout.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        delete it.value();
        it = m_cards.erase(it);
    }
    // An empty list hides the card list and shows the empty state with its legacy button.
    m_emptyState->setVisible(libraries.isEmpty());
    m_cardList->setVisible(!libraries.isEmpty());
}

NativeProjectLibraryCard* NativeDashboardView::makeCard(const NativeProjectLibrary& library, bool running) {
    const qint64 index = library.index;
    // The actions read the card's current library when pressed, so an in-place update counts.
    auto current = [this, index]() -> std::optional<NativeProjectLibrary> {
        if (NativeProjectLibraryCard* card = m_cards.value(index))
            return card->library();
        return std::nullopt;
    };
    auto* card = new NativeProjectLibraryCard(
        library, running,
        [this, current] {
            if (const auto library = current())
                m_controller->backupNow(*library);
        },
        [this, current] {
            if (const auto library = current())
                m_controller->editProjectLibrary(*library);
        },
        [this, current] {
            if (const auto library = current())
                m_controller->removeProjectLibrary(*library);
        });
    return card;
}

// Presentations --------------------------------------------------------------------------------

void NativeDashboardView::presentSheet(QDialog* sheet) {
    // Every presented sheet deletes itself on close and blocks only its own window. Whether it is
    // accepted or rejected, finished tells the controller that the sheet closed.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QDialog::finished, m_controller, &NativeDashboardController::librarySheetFinished);
    sheet->open();
}

void NativeDashboardView::presentAddSheet(bool autoStartDiscovery) {
    // While an add sheet is still visible, a second request is ignored.
    if (m_addSheet && m_addSheet->isVisible())
        return;
    // Without a factory, or when the factory returns null, nothing is presented and the controller
    // is not told of any sheet.
    if (!m_addSheetFactory)
        return;
    m_addSheet = m_addSheetFactory(this, autoStartDiscovery);
    if (m_addSheet)
        presentSheet(m_addSheet);
}

void NativeDashboardView::presentEditSheet(const NativeProjectLibrary& library) {
    // The edit sheet follows the same rules as the add sheet: one at a time, and only when a
    // factory produces one.
    if (m_editSheet && m_editSheet->isVisible())
        return;
    if (!m_editSheetFactory)
        return;
    m_editSheet = m_editSheetFactory(this, library);
    if (m_editSheet)
        presentSheet(m_editSheet);
}

void NativeDashboardView::presentInfoSheet(const NativeDashboardInfoSheetModel& model) {
    if (m_infoSheet && m_infoSheet->isVisible())
        return;
    // The info sheet does not go through presentSheet, so closing it never calls
    // librarySheetFinished.
    m_infoSheet = new NativeDashboardInfoSheetView(model, m_openLegacyDashboard, this);
    m_infoSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_infoSheet->setWindowModality(Qt::WindowModal);
    m_infoSheet->open();
}

void NativeDashboardView::presentFullBackupConfirmation() {
    if (m_fullBackupConfirmation && m_fullBackupConfirmation->isVisible())
        return;
    // The box is parented to the view and deletes itself on close. The stored pointer only guards
    // against a second box.
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("fullBackupConfirmation"));
    box->setWindowTitle(QStringLiteral("Start Full Backup?"));
    box->setText(QStringLiteral("Start Full Backup?"));
    box->setInformativeText(
        QStringLiteral("This will start a backup for all configured Project Libraries. Existing "
                       "backup files will not be deleted."));
    box->setIcon(QMessageBox::Question);
    // One role for both buttons, so every desktop's button layout keeps them in the order
    // they are added: Cancel, then Start Full Backup.
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::ActionRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QPushButton* start = box->addButton(QStringLiteral("Start Full Backup"), QMessageBox::ActionRole);
    start->setObjectName(QStringLiteral("startFullBackupButton"));
    // A backup of every library starts only when chosen: Return cancels unless the focus is on
    // Start Full Backup; Escape cancels.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // Only the Start button reaches the controller. Cancel, Escape and closing the box just
    // dismiss it.
    connect(start, &QAbstractButton::clicked, this, [this] { m_controller->startFullBackup(); });
    m_fullBackupConfirmation = box;
    box->open();
}

// Lifecycle ------------------------------------------------------------------------------------

void NativeDashboardView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_controller->startObserving();
    // prepareDashboard runs on the first show only. Later shows only resume observing.
    if (!m_hasPrepared) {
        m_hasPrepared = true;
        m_controller->prepareDashboard();
    }
}

void NativeDashboardView::hideEvent(QHideEvent* event) {
    // A minimised window still shows the dashboard: it keeps its timer and notifications.
    if (!event->spontaneous())
        m_controller->stopObserving();
    // The base handler runs after the observing decision.
    QWidget::hideEvent(event);
}
