/*
 * Shows a window-modal dialog that lists diagnostic check rows from its own DiagnosticsStore, with
 * a summary banner, a hidden technical details panel and a footer of buttons. The constructor
 * builds every widget once and then connects the store's signals to updateChecks, updateHeadline
 * and updateFooter, which read the store and restyle the existing widgets rather than rebuilding
 * them. The first showEvent starts a run through the store's coroutine against the engine host,
 * and row actions and footer buttons call back into the sheet. The dialog's height follows its
 * content: the check list reports its rows' height, and each layout request refits the dialog to
 * the screen.
 */
#include "SystemDiagnosticsSheet.h"

#include "ApplicationActions.h"
#include "Contrast.h"
#include "DiagnosticsSecondaryButtonStyle.h"
#include "DiagnosticsStatusBadge.h"
#include "DiagnosticsStore.h"
#include "FolderChooser.h"
#include "Fonts.h"
#include "KitButton.h"
#include "KitLabel.h"
#include "NotificationCenter.h"
#include "RoundedPanel.h"
#include "ScrollToFocus.h"
#include "SharedNames.h"
#include "SymbolView.h"
#include "SystemColors.h"
#include "Workspace.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The check list asks for the height of all its rows at its width, so the sheet grows with
// them; where the screen is too short the sheet gives it less and it scrolls.
class CheckListArea : public QScrollArea {
public:
    // Uses the height the rows need at the viewport's current width, so the dialog's size hint
    // includes the whole list instead of the scroll area's default hint.
    QSize sizeHint() const override {
        const QSize base = QScrollArea::sizeHint();
        if (!widget())
            return base;
        // heightForWidth returns -1 when the content has no width-dependent height; the fallback
        // below then uses the content's plain size hint.
        const int rows = widget()->heightForWidth(contentsRect().width());
        // With the NoFrame shape set in makeCheckList, frameWidth() is 0, so rows needing 400 give
        // a hint of 400.
        return {base.width(), (rows >= 0 ? rows : widget()->sizeHint().height()) + 2 * frameWidth()};
    }
    // The list never gets less than 120 pixels of height, even on a short screen; anything taller
    // scrolls.
    QSize minimumSizeHint() const override { return {QScrollArea::minimumSizeHint().width(), 120}; }
};

} // namespace

// Resolves the engine host for the Python service and delegates to the main constructor.
SystemDiagnosticsSheet::SystemDiagnosticsSheet(PythonService* pythonService, QWidget* parent)
    : SystemDiagnosticsSheet(DiagnosticsEngineHost::of(pythonService), parent) {}

SystemDiagnosticsSheet::SystemDiagnosticsSheet(std::shared_ptr<DiagnosticsEngineHost> engine, QWidget* parent)
    : QDialog(parent), m_store(new DiagnosticsStore), m_engine(std::move(engine)) {
    setObjectName(QStringLiteral("systemDiagnosticsSheet"));
    setWindowTitle(tr("System Diagnostics"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(720);
    setMinimumHeight(620);
    // The widgets must exist before the connections below, because every update slot writes into
    // them.
    build();
    // A change in the check list refreshes the rows and also the banner, since the tone depends on
    // whether any check needs attention.
    connect(m_store, &DiagnosticsStore::checksChanged, this, [this] {
        updateChecks();
        updateHeadline();
    });
    connect(m_store, &DiagnosticsStore::isRunningChanged, this, [this] {
        updateHeadline();
        updateFooter();
    });
    connect(m_store, &DiagnosticsStore::summaryChanged, this, &SystemDiagnosticsSheet::updateHeadline);
    connect(m_store, &DiagnosticsStore::subtitleChanged, this, &SystemDiagnosticsSheet::updateHeadline);
    connect(m_store, &DiagnosticsStore::didCopyReportChanged, this, &SystemDiagnosticsSheet::updateFooter);
    connect(m_store, &DiagnosticsStore::technicalDetailsChanged, this,
            [this](const QString& text) { m_technicalText->setPlainText(text); });
    // The sheet paints its own background from a scheme colour, so a scheme change only has to
    // trigger a repaint.
    onSchemeChange(this, [this] { update(); });
    // These calls fill the widgets from the store's current state before any signal arrives.
    updateChecks();
    updateHeadline();
    updateFooter();
}

// Runs started here outlive the sheet: the store stays until the last of them has finished.
SystemDiagnosticsSheet::~SystemDiagnosticsSheet() {
    // Held in a local because the lambda below must capture the store itself, not the sheet that
    // is being destroyed.
    DiagnosticsStore* store = m_store;
    // Disconnecting first keeps late store signals from reaching the slots and lambdas of this
    // half-destroyed sheet.
    store->disconnect(this);
    if (!store->isRunning()) {
        store->deleteLater();
        return;
    }
    // Uses the store as the connection's context, so the connection lives with the store and not
    // with the sheet.
    connect(store, &DiagnosticsStore::isRunningChanged, store, [store](bool running) {
        if (!running)
            store->deleteLater();
    });
}

// Each colour below is a pair of variants; resolved() picks one wherever the colour is applied.
SchemeColor SystemDiagnosticsSheet::backgroundColor() {
    return {SchemeColor::srgb(0.02, 0.05, 0.07), SchemeColor::srgb(0.95, 0.97, 0.99)};
}

SchemeColor SystemDiagnosticsSheet::panelColor() {
    return {SchemeColor::srgb(1, 1, 1, 0.055), SchemeColor::srgb(1, 1, 1, 0.78)};
}

SchemeColor SystemDiagnosticsSheet::borderColor() {
    return {SchemeColor::srgb(1, 1, 1, 0.1), SchemeColor::srgb(0, 0, 0, 0.1)};
}

SchemeColor SystemDiagnosticsSheet::primaryTextColor() {
    return {SchemeColor::srgb(1, 1, 1), SchemeColor::srgb(0.08, 0.10, 0.12)};
}

SchemeColor SystemDiagnosticsSheet::secondaryTextColor() {
    return {SchemeColor::srgb(1, 1, 1, 0.62), SchemeColor::srgb(0, 0, 0, 0.58)};
}

void SystemDiagnosticsSheet::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);
    layout->addWidget(makeHeader());
    layout->addWidget(makeCheckList());
    layout->addWidget(makeSummaryBanner());
    layout->addWidget(makeTechnicalPanel());
    // The stretch takes the extra space when the 620-pixel minimum is taller than the content,
    // which keeps the footer at the bottom.
    layout->addStretch(1);
    layout->addWidget(makeFooter());
}

QWidget* SystemDiagnosticsSheet::makeHeader() {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("diagnosticsHeader"));
    auto* icon = new SymbolView(QStringLiteral("stethoscope"), 24, SystemColors::blue());
    icon->setObjectName(QStringLiteral("diagnosticsIcon"));
    icon->setFrameSize(QSize(34, 34));
    icon->setTileColor(SystemColors::blue().withOpacity(0.13), 8);
    auto* title = new KitLabel(tr("System Diagnostics"));
    title->setObjectName(QStringLiteral("diagnosticsTitle"));
    title->setFont(Fonts::system(24, QFont::Bold));
    title->setColor(primaryTextColor());
    m_subtitle = new KitLabel;
    m_subtitle->setObjectName(QStringLiteral("diagnosticsSubtitle"));
    m_subtitle->setFont(Fonts::system(13, QFont::Medium));
    m_subtitle->setColor(secondaryTextColor());
    m_subtitle->setMaximumLines(0);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(title);
    texts->addWidget(m_subtitle);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
    return header;
}

QWidget* SystemDiagnosticsSheet::makeCheckList() {
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("diagnosticsChecks"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    // Rows are created once from the checks the store holds at build time; later updates only
    // change these rows and never add or remove any.
    for (const DiagnosticsCheckItem& item : m_store->checks()) {
        auto* row = new DiagnosticsCheckRow(item, rowActions());
        // Rows are looked up by the raw id string, both by updateChecks and by the public row()
        // accessor.
        m_rows.insert(item.id.rawValue(), row);
        rows->addWidget(row);
    }
    rows->addStretch(1);

    auto* scroll = new CheckListArea;
    scroll->setObjectName(QStringLiteral("diagnosticsCheckList"));
    scroll->setWidget(list);
    // Resizable content lets the rows follow the viewport's width, which is the width
    // CheckListArea asks heightForWidth about.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    ScrollToFocus::apply(scroll);
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    // The sheet watches the content's layout requests in eventFilter so the scroll area's size
    // hint is recomputed.
    list->installEventFilter(this);
    m_checkList = scroll;
    return scroll;
}

QWidget* SystemDiagnosticsSheet::makeSummaryBanner() {
    m_banner = new RoundedPanel;
    m_banner->setObjectName(QStringLiteral("diagnosticsSummary"));
    m_banner->setCornerRadius(8);
    m_banner->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // The symbol and its tint are placeholders here; updateHeadline sets both from the store
    // before the sheet is shown.
    m_bannerSymbol = new SymbolView(QStringLiteral("checkmark.circle.fill"), 15, SchemeColor());
    m_bannerSymbol->setObjectName(QStringLiteral("diagnosticsSummarySymbol"));
    m_bannerText = new KitLabel;
    m_bannerText->setObjectName(QStringLiteral("diagnosticsSummaryText"));
    m_bannerText->setFont(Fonts::system(13, QFont::DemiBold));
    // A repair's message can be long; the banner grows with it.
    m_bannerText->setMaximumLines(0);
    auto* layout = new QHBoxLayout(m_banner);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    layout->addWidget(m_bannerSymbol, 0, Qt::AlignVCenter);
    layout->addWidget(m_bannerText, 1);
    return m_banner;
}

QWidget* SystemDiagnosticsSheet::makeTechnicalPanel() {
    m_technicalPanel = new QWidget;
    m_technicalPanel->setObjectName(QStringLiteral("technicalDetailsPanel"));
    auto* heading = new KitLabel(tr("Technical Details"));
    heading->setObjectName(QStringLiteral("technicalDetailsHeading"));
    heading->setFont(Fonts::system(13, QFont::Bold));
    heading->setColor(primaryTextColor());

    auto* box = new RoundedPanel;
    box->setFillColor(panelColor());
    box->setBorderColor(borderColor());
    box->setCornerRadius(8);
    // Starts with the store's current text; the technicalDetailsChanged connection replaces it
    // afterwards.
    m_technicalText = new QPlainTextEdit(m_store->technicalDetails());
    m_technicalText->setObjectName(QStringLiteral("technicalDetailsText"));
    m_technicalText->setAccessibleName(tr("Technical Details"));
    m_technicalText->setReadOnly(true);
    m_technicalText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_technicalText->setFrameShape(QFrame::NoFrame);
    m_technicalText->setFont(Fonts::monospaced(11));
    m_technicalText->document()->setDocumentMargin(12);
    m_technicalText->viewport()->setAutoFillBackground(false);
    // A palette holds one resolved colour, not the scheme pair, so this has to run again on every
    // scheme change.
    const auto colourText = [this] {
        QPalette palette = m_technicalText->palette();
        palette.setColor(QPalette::Text, secondaryTextColor().resolved());
        // A transparent base lets the rounded box's fill show through the text area.
        palette.setColor(QPalette::Base, Qt::transparent);
        m_technicalText->setPalette(palette);
    };
    colourText();
    onSchemeChange(m_technicalText, colourText);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    boxLayout->addWidget(m_technicalText);
    // The box stays between 128 and 180 pixels high; longer details scroll inside the text area.
    box->setMinimumHeight(128);
    box->setMaximumHeight(180);

    auto* layout = new QVBoxLayout(m_technicalPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(heading);
    layout->addWidget(box);
    // Hidden until the Technical Details button or a row action sets it visible.
    m_technicalPanel->setVisible(false);
    return m_technicalPanel;
}

QWidget* SystemDiagnosticsSheet::makeFooter() {
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("diagnosticsFooter"));
    m_runAgainButton = DiagnosticsSecondaryButtonStyle::makeButton(
        tr("Run Again"), QStringLiteral("arrow.clockwise"), QStringLiteral("footerRunAgain"));
    connect(m_runAgainButton, &QPushButton::clicked, this, &SystemDiagnosticsSheet::runAgain);
    m_copyButton = DiagnosticsSecondaryButtonStyle::makeButton(
        tr("Copy Diagnostic Report"), QStringLiteral("doc.on.doc"), QStringLiteral("footerCopyReport"));
    // The copy goes straight to the store; the button's label follows the store's didCopyReport
    // flag through updateFooter.
    connect(m_copyButton, &QPushButton::clicked, m_store, &DiagnosticsStore::copyReportToClipboard);
    KitButton* details = DiagnosticsSecondaryButtonStyle::makeButton(
        tr("Technical Details"), QStringLiteral("info.circle"), QStringLiteral("footerTechnicalDetails"));
    connect(details, &QPushButton::clicked, this,
            [this] { setShowingTechnicalDetails(!m_isShowingTechnicalDetails); });
    KitButton* close =
        DiagnosticsSecondaryButtonStyle::makeButton(tr("Close"), QString(), QStringLiteral("footerClose"));
    // Closing rejects the dialog; with delete-on-close set, that also ends the sheet.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_runAgainButton);
    layout->addWidget(m_copyButton);
    layout->addWidget(details);
    layout->addStretch(1);
    layout->addWidget(close);
    return footer;
}

DiagnosticsCheckRow::Actions SystemDiagnosticsSheet::rowActions() {
    DiagnosticsCheckRow::Actions actions;
    // Each action calls back into the sheet through this; the rows are children of the sheet and
    // go with it.
    actions.runAgain = [this] {
        runAgain();
    };
    actions.openTechnicalDetails = [this] {
        setShowingTechnicalDetails(true);
    };
    actions.openAddProjectLibrary = [this] {
        openAddProjectLibrary(false);
    };
    actions.runLibraryScanAgain = [this] {
        runLibraryScanAgain();
    };
    actions.chooseBackupDestination = [this] {
        chooseBackupDestination();
    };
    actions.openSystemSettings = [this] {
        openSystemSettings();
    };
    actions.openSettings = [this] {
        openSettings();
    };
    return actions;
}

void SystemDiagnosticsSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Showing the sheet again after hiding it does not start another run.
    if (m_didStart)
        return;
    m_didStart = true;
    startRun();
}

bool SystemDiagnosticsSheet::eventFilter(QObject* watched, QEvent* event) {
    // A row that opens, closes or rewraps changes the height the list asks for.
    if (watched == m_checkList->widget() && event->type() == QEvent::LayoutRequest)
        m_checkList->updateGeometry();
    return QDialog::eventFilter(watched, event);
}

bool SystemDiagnosticsSheet::event(QEvent* event) {
    // The base class processes the layout request first, so sizeHint below already reflects the
    // new layout.
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return handled;
}

// The sheet is as tall as its content asks, at least its minimum height and at most what the
// screen offers; what does not fit scrolls in the check list.
void SystemDiagnosticsSheet::fitHeight() {
    // 900 is used as the available height when the sheet has no screen.
    const int room = screen() ? screen()->availableGeometry().height() : 900;
    // For a 620 minimum and a 900 hint on an 800-pixel screen the sheet becomes 800 high; on a
    // 500-pixel screen the upper bound is raised to 620, so it stays at 620 and qBound always gets
    // a lower bound not above its upper bound.
    const int wanted = qBound(minimumHeight(), sizeHint().height(), qMax(minimumHeight(), room));
    if (wanted != height())
        resize(width(), wanted);
}

void SystemDiagnosticsSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Fills the whole dialog, so child widgets with auto-fill turned off show this colour.
    painter.fillRect(rect(), backgroundColor().resolved());
}

void SystemDiagnosticsSheet::startRun() {
    // The task runs on by itself; the store checks after every wait that it still exists.
    QCoro::Task<> run = m_store->run(m_engine);
    Q_UNUSED(run);
}

void SystemDiagnosticsSheet::runAgain() {
    // The footer button is disabled while a run is in progress; a row's run-again action reaches
    // here without that check.
    startRun();
}

void SystemDiagnosticsSheet::setShowingTechnicalDetails(bool showing) {
    m_isShowingTechnicalDetails = showing;
    m_technicalPanel->setVisible(showing);
}

void SystemDiagnosticsSheet::openAddProjectLibrary(bool scanImmediately) {
    // The sheet closes before the add-library view is asked for; the post follows after
    // m_notificationDelay milliseconds, 200 unless a test changes it.
    reject();
    const QString name = scanImmediately ? NotificationName::openNativeAddProjectLibraryAndScan
                                         : NotificationName::openNativeAddProjectLibrary;
    // The notification centre, not the closing sheet, carries the delayed post.
    NotificationCenter* center = &NotificationCenter::defaultCenter();
    QTimer::singleShot(m_notificationDelay, center, [center, name] { center->post(name); });
}

void SystemDiagnosticsSheet::chooseBackupDestination() {
    FolderChooser::Request request;
    request.title = tr("Choose Backup Destination");
    request.prompt = tr("Choose Folder");
    request.startFolder = m_store->folderAccessPath();
    request.canCreateFolders = true;
    // The folder chooser may answer after the sheet has closed, so the callback holds a guarded
    // pointer; a cancelled choice arrives as an empty optional.
    QPointer<SystemDiagnosticsSheet> self(this);
    FolderChooser::choose(this, request, [self](std::optional<QString> folder) {
        if (!self || !folder)
            return;
        // The coroutine lambda captures nothing and takes its arguments by value, so the guarded
        // pointer and the folder live in the coroutine frame past the outer callback's return.
        [](QPointer<SystemDiagnosticsSheet> sheet, QString chosen) -> QCoro::Task<> {
            const bool saved = co_await sheet->m_store->applyBackupDestination(chosen);
            // The sheet may have closed while the destination was saved; a new run starts only if
            // saving succeeded and the sheet still exists.
            if (saved && sheet)
                sheet->startRun();
        }(self, *folder);
    });
}

void SystemDiagnosticsSheet::openSystemSettings() {
    // Passes the folder the store reports for access checks, the same path the folder chooser
    // starts from.
    Workspace::openPrivacySettings(m_store->folderAccessPath());
}

void SystemDiagnosticsSheet::openSettings() {
    ApplicationActions::send(ApplicationActionName::showPreferencesWindow);
}

void SystemDiagnosticsSheet::updateChecks() {
    for (const DiagnosticsCheckItem& item : m_store->checks()) {
        // A check whose id has no row from build time is skipped.
        if (DiagnosticsCheckRow* row = m_rows.value(item.id.rawValue()))
            row->setCheck(item);
    }
}

void SystemDiagnosticsSheet::updateHeadline() {
    // While a run is in progress a fixed message replaces the store's subtitle.
    m_subtitle->setText(m_store->isRunning() ? tr("Checking your backup environment...")
                                             : m_store->subtitle());
    // One attention item is enough to switch the banner to the attention tone and the warning
    // symbol.
    const bool attention = m_store->hasAttentionItems();
    const DiagnosticsTone tone = attention ? DiagnosticsTone::attention : DiagnosticsTone::success;
    m_banner->setFillColor(DiagnosticsToneColors::background(tone));
    m_banner->setBorderColor(DiagnosticsToneColors::border(tone));
    m_bannerSymbol->setSymbolName(attention ? QStringLiteral("exclamationmark.triangle.fill")
                                            : QStringLiteral("checkmark.circle.fill"));
    m_bannerSymbol->setTint(DiagnosticsToneColors::label(tone));
    m_bannerText->setText(m_store->summary());
    // The text colour is derived from the tone's label colour and background, so the text stays
    // legible on the banner's fill.
    m_bannerText->setColor(
        Contrast::readableOn(DiagnosticsToneColors::label(tone), DiagnosticsToneColors::background(tone)));
    // Screen readers get the same summary that the banner shows.
    m_banner->setAccessibleName(m_store->summary());
}

void SystemDiagnosticsSheet::updateFooter() {
    const bool running = m_store->isRunning();
    m_runAgainButton->setEnabled(!running);
    // The kit draws a disabled button like an enabled one; dim it so the state shows.
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(m_runAgainButton->graphicsEffect());
    if (!dim) {
        dim = new QGraphicsOpacityEffect(m_runAgainButton);
        m_runAgainButton->setGraphicsEffect(dim);
    }
    dim->setOpacity(running ? 0.45 : 1.0);
    // The label switches to "Copied" while the store reports a completed copy.
    m_copyButton->setText(m_store->didCopyReport() ? tr("Copied") : tr("Copy Diagnostic Report"));
}
