/*
 * Builds the dashboard card for one library and updates it in place. The constructor lays out the
 * header, the metric grid and the backup history, then calls setLibrary. setLibrary is also the
 * reload path: it rewrites the name, both badges, the Backup Now button, the screen-reader
 * descriptions, the six metric values and the history. Button clicks forward to the caller's
 * actions. Remove first opens a window-modal confirmation, held in a guarded pointer so that a
 * second press while it is visible opens nothing. Metric titles and values are paired by position.
 */
#include "NativeProjectLibraryCard.h"

#include "AdaptiveGridLayout.h"
#include "Fonts.h"
#include "KitButton.h"
#include "KitLabel.h"
#include "NativeDashboardBackupHistoryView.h"
#include "NativeDashboardBadges.h"
#include "NativeDashboardButtonStyles.h"
#include "NativeDashboardCardRules.h"
#include "NativeDashboardMetric.h"
#include "NativeDashboardPalette.h"
#include "NativeDashboardParts.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace NativeDashboardParts;
using namespace NativeProjectLibraryCardRules;

namespace {

// The six facts of a card, in their order.
QStringList metricValues(const NativeProjectLibrary& library) {
    // Must stay in the same order as metricTitles and hold at least as many entries. setLibrary
    // reads these values by each metric's position, so a shorter list would make values.at go out
    // of range.
    return {library.lastBackupDisplay(),       library.nextBackupDisplay(), library.sizeDisplay(),
            estimatedDurationDisplay(library), library.backupDestination,   backupCountDisplay(library)};
}

// makeMetricGrid makes one metric per title, so this list decides both the size of m_metrics and
// the labels that the values above are shown under.
const QStringList metricTitles{
    QStringLiteral("Last Backup"),        QStringLiteral("Next Backup"),        QStringLiteral("Size"),
    QStringLiteral("Estimated Duration"), QStringLiteral("Backup Destination"), QStringLiteral("Backups")};

} // namespace

NativeProjectLibraryCard::NativeProjectLibraryCard(const NativeProjectLibrary& library, bool isBackupRunning,
                                                   Action backupNow, Action edit, Action remove,
                                                   QWidget* parent)
    : RoundedPanel(parent), m_backupNowAction(std::move(backupNow)), m_editAction(std::move(edit)),
      m_removeAction(std::move(remove)) {
    setObjectName(QStringLiteral("projectLibraryCard"));
    setFillColor(NativeDashboardPalette::panelColor());
    setBorderColor(NativeDashboardPalette::borderColor());
    // Created before the layout because it is added to the stack below, and setLibrary in the
    // constructor writes into it.
    m_history = new NativeDashboardBackupHistoryView;

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(13);
    stack->addWidget(makeHeader());
    stack->addWidget(makeMetricGrid());
    stack->addWidget(m_history);
    // Runs last because it writes into widgets that makeHeader, makeMetricGrid and the history
    // line create. Calling it earlier would dereference null members.
    setLibrary(library, isBackupRunning);
}

QWidget* NativeProjectLibraryCard::makeHeader() {
    m_name = label({}, Fonts::system(17, QFont::Bold), NativeDashboardPalette::primaryTextColor(),
                   QStringLiteral("libraryName"));
    // Starts with empty text; setLibrary sets the real label and tone.
    m_status = new NativeDashboardStatusBadge({}, KitTone::success);
    m_status->setObjectName(QStringLiteral("libraryStatusBadge"));
    m_backupNow =
        button(QStringLiteral("Backup Now"), QStringLiteral("play.fill"),
               NativeDashboardSuccessButtonStyle{true}.look(),
               QStringLiteral("Start a backup for this Project Library."), QStringLiteral("backupNowButton"));
    m_edit = button(QStringLiteral("Edit"), QStringLiteral("slider.horizontal.3"),
                    NativeDashboardSecondaryButtonStyle{true}.look(),
                    QStringLiteral("Edit this Project Library."), QStringLiteral("editButton"));
    m_automation = new NativeDashboardStatusBadge({}, KitTone::neutral);
    m_automation->setObjectName(QStringLiteral("automationBadge"));
    // This button shows only an icon and no text, so it gets an explicit accessible name just
    // below.
    m_remove = button({}, QStringLiteral("trash"), NativeDashboardDangerButtonStyle{true}.look(),
                      QStringLiteral("Remove Project Library"), QStringLiteral("removeButton"));
    m_remove->setAccessibleName(QStringLiteral("Remove Project Library"));
    connect(m_backupNow, &QAbstractButton::clicked, this, [this] {
        // The actions may be empty std::function objects. Calling an empty one throws
        // std::bad_function_call, so each click checks first.
        if (m_backupNowAction)
            m_backupNowAction();
    });
    connect(m_edit, &QAbstractButton::clicked, this, [this] {
        if (m_editAction)
            m_editAction();
    });
    // Remove never calls its action directly; the action runs only from the confirmation's Remove
    // button.
    connect(m_remove, &QAbstractButton::clicked, this, &NativeProjectLibraryCard::presentRemoveConfirmation);

    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The badge follows the name; a long name gives way (elided) before the actions do.
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    KitBadge::addOnBaseline(title, m_name, m_status);
    row->addLayout(title);
    row->addStretch(1);
    row->addSpacing(12);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // The casts give the initializer list a single element type. Otherwise the four pointers have
    // different types and the list cannot be deduced.
    for (QWidget* item : {static_cast<QWidget*>(m_backupNow), static_cast<QWidget*>(m_edit),
                          static_cast<QWidget*>(m_automation), static_cast<QWidget*>(m_remove)})
        actions->addWidget(item, 0, Qt::AlignTop);
    row->addLayout(actions);
    return header;
}

QWidget* NativeProjectLibraryCard::makeMetricGrid() {
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("metricGrid"));
    auto* layout = new AdaptiveGridLayout(150, 12, 10, grid);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const QString& title : metricTitles) {
        auto* metric = new NativeDashboardMetric(title, {});
        layout->addWidget(metric);
        m_metrics.append(metric);
    }
    return grid;
}

void NativeProjectLibraryCard::setLibrary(const NativeProjectLibrary& library, bool isBackupRunning) {
    m_library = library;
    m_isBackupRunning = isBackupRunning;
    setText(m_name, library.name);
    // Compared first, so a reload with an unchanged name leaves the accessible name untouched.
    if (accessibleName() != library.name)
        setAccessibleName(library.name);
    setBadge(m_status, library.statusLabel(), KitTones::from(library.statusTone()));
    setBadge(m_automation, automationLabel(library), KitTones::from(automationTone(library)));
    // While a backup runs, the button reads Backup Running with an hourglass and the last argument
    // is false. Otherwise it reads Backup Now with play.fill and the argument is true.
    setButton(m_backupNow, isBackupRunning ? QStringLiteral("Backup Running") : QStringLiteral("Backup Now"),
              isBackupRunning ? QStringLiteral("hourglass") : QStringLiteral("play.fill"), !isBackupRunning);
    describeControls(library.name, isBackupRunning);

    const QStringList values = metricValues(library);
    // Walks the six metrics made in makeMetricGrid; position 2, for example, receives sizeDisplay
    // under the Size title.
    for (qsizetype position = 0; position < m_metrics.size(); ++position)
        m_metrics.at(position)->setValue(values.at(position));
    m_history->setBackups(library.backupHistory, library.backupCountLabel());
}

// Every card has the same buttons; their descriptions say which library they act on, so a screen
// reader does not read "Backup Now" a dozen times with nothing to tell them apart.
void NativeProjectLibraryCard::describeControls(const QString& name, bool isBackupRunning) {
    // Writes a description only when it differs, matching how the accessible name is handled in
    // setLibrary.
    const auto describe = [](QWidget* control, const QString& description) {
        if (control->accessibleDescription() != description)
            control->setAccessibleDescription(description);
    };
    // For a library named Photos, this gives "Back up Photos now", or "Backing up Photos" while a
    // backup runs.
    describe(m_backupNow, isBackupRunning ? QStringLiteral("Backing up %1").arg(name)
                                          : QStringLiteral("Back up %1 now").arg(name));
    describe(m_edit, QStringLiteral("Edit %1").arg(name));
    describe(m_remove, QStringLiteral("Remove %1 from the protected Project Libraries").arg(name));
    m_history->describeFor(name);
}

bool NativeProjectLibraryCard::isRemoveConfirmationPresented() const {
    // The QPointer becomes null once the box is deleted on close, so a closed box counts as not
    // presented.
    return m_removeConfirmation && m_removeConfirmation->isVisible();
}

void NativeProjectLibraryCard::presentRemoveConfirmation() {
    // Repeated presses of Remove while the box is showing do not stack a second confirmation.
    if (isRemoveConfirmationPresented())
        return;
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("removeConfirmation"));
    box->setWindowTitle(QStringLiteral("Remove Project Library?"));
    box->setText(QStringLiteral("Remove Project Library?"));
    box->setInformativeText(QStringLiteral(
        "This will remove the Project Library from KOLVANE Project Backup. Existing backup files "
        "will not be deleted.\nYour Project Library within the Project Server is not affected by "
        "this action. You will not lose data; only your backup schedule will be deleted."));
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::Warning);
    // One role for both buttons, so every desktop's button layout keeps them in the order
    // they are added: Cancel, then Remove.
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::ActionRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QPushButton* remove = box->addButton(QStringLiteral("Remove"), QMessageBox::ActionRole);
    remove->setObjectName(QStringLiteral("confirmRemoveButton"));
    // Return and Escape both cancel; only an explicit press of Remove removes.
    remove->setAutoDefault(false);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The box deletes itself after any button closes it. The next press then builds a fresh one
    // instead of reusing the old one.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Together with open(), this blocks only this card's window and returns at once, instead of
    // running a nested event loop as exec() would.
    box->setWindowModality(Qt::WindowModal);
    // Only Remove's click is connected. Cancel, Escape and closing the window all dismiss the box
    // without calling the remove action.
    connect(remove, &QAbstractButton::clicked, this, [this] {
        if (m_removeAction)
            m_removeAction();
    });
    // Stored so that isRemoveConfirmationPresented and removeConfirmation can see the box until it
    // is deleted.
    m_removeConfirmation = box;
    box->open();
}
