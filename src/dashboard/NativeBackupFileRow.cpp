/*
 * Builds and refreshes a single backup-file row widget: stacked date and name labels, a status
 * badge, a fixed-width size label and two buttons, all filled from one NativeBackupFile kept as
 * m_backup. setBackup copies the model into the widgets and ends with updateAvailability, which
 * asks the disk again whether the file exists and enables or disables both buttons. Showing the
 * row and clicking either button repeat that check. Both buttons lead to the same reveal slot.
 * They differ in label, icon and tooltip, and Error Analysis is shown only for files whose name
 * marks them as needing attention.
 */
#include "NativeBackupFileRow.h"

#include "AccessibleRole.h"
#include "Fonts.h"
#include "KitButton.h"
#include "KitLabel.h"
#include "NativeDashboardBadges.h"
#include "NativeDashboardButtonStyles.h"
#include "NativeDashboardCardRules.h"
#include "NativeDashboardPalette.h"
#include "NativeDashboardParts.h"
#include "Workspace.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace NativeDashboardParts;

NativeBackupFileRow::NativeBackupFileRow(const NativeBackupFile& backup, QWidget* parent) : QWidget(parent) {
    // Named after what it holds: a group, not an anonymous filler.
    AccessibleRole::publish("NativeBackupFileRow", QAccessible::Grouping);
    setObjectName(QStringLiteral("backupFileRow"));
    m_date = label({}, Fonts::system(12, QFont::DemiBold), NativeDashboardPalette::primaryTextColor(),
                   QStringLiteral("backupFileDate"));
    m_name = label({}, Fonts::monospaced(11, QFont::Medium),
                   NativeDashboardPalette::historySecondaryTextColor(), QStringLiteral("backupFileName"));
    // Middle elision keeps both the start and the end of a long file name visible.
    m_name->setElideMode(Qt::ElideMiddle);
    // Starts with no text and the success tone; setBackup at the end of the constructor sets the
    // real label and tone.
    m_status = new NativeDashboardStatusBadge({}, KitTone::success);
    m_status->setObjectName(QStringLiteral("backupFileStatusBadge"));
    m_size = label({}, Fonts::system(12, QFont::DemiBold),
                   NativeDashboardPalette::historySecondaryTextColor(), QStringLiteral("backupFileSize"));
    m_size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A fixed width keeps the buttons beside it from shifting when the size text changes length.
    m_size->setFixedWidth(78);
    m_errorAnalysis = button(QStringLiteral("Error Analysis"), QStringLiteral("waveform.path.ecg"),
                             NativeDashboardSecondaryButtonStyle{true}.look(),
                             QStringLiteral("Open this backup file for review in Files."),
                             QStringLiteral("errorAnalysisButton"));
    m_showInFinder =
        button(QStringLiteral("Show in Files"), QStringLiteral("folder"),
               NativeDashboardSecondaryButtonStyle{true}.look(), {}, QStringLiteral("showInFinderButton"));
    // Both buttons go to the same slot, so Error Analysis reveals the file exactly as Show in
    // Files does.
    connect(m_errorAnalysis, &QAbstractButton::clicked, this, &NativeBackupFileRow::reveal);
    connect(m_showInFinder, &QAbstractButton::clicked, this, &NativeBackupFileRow::reveal);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(m_date);
    texts->addWidget(m_name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 7, 0, 7);
    row->setSpacing(10);
    // Stretch factor 1 gives all spare width to the text column, which pushes the badge, size and
    // buttons to the right edge.
    row->addLayout(texts, 1);
    row->addSpacing(10);
    row->addWidget(m_status);
    row->addWidget(m_size);
    row->addWidget(m_errorAnalysis);
    row->addWidget(m_showInFinder);
    // Runs last because it writes into every widget made above and ends in updateAvailability,
    // which needs both buttons.
    setBackup(backup);
}

void NativeBackupFileRow::setBackup(const NativeBackupFile& backup) {
    m_backup = backup;
    setText(m_date, backup.dateDisplay());
    setText(m_name, backup.name);
    setBadge(m_status, NativeBackupFileRowRules::statusLabel(backup),
             KitTones::from(NativeBackupFileRowRules::statusTone(backup)));
    setText(m_size, backup.sizeDisplay());
    // Hidden rather than disabled; updateAvailability still sets its enabled state, so it is
    // correct when a later backup shows it.
    m_errorAnalysis->setVisible(NativeBackupFileRowRules::hasErrorAnalysis(backup));
    // Written only when it differs, so a reload that passes the same backup again leaves the name
    // untouched.
    if (accessibleName() != backup.name)
        setAccessibleName(backup.name);
    updateAvailability();
}

void NativeBackupFileRow::updateAvailability() {
    // One file system query serves both buttons and the tooltip.
    const bool exists = NativeBackupFileRowRules::fileExists(m_backup);
    m_errorAnalysis->setEnabled(exists);
    m_showInFinder->setEnabled(exists);
    m_showInFinder->setToolTip(exists ? QStringLiteral("Reveal this backup in Files.")
                                      : QStringLiteral("Backup file is not available."));
}

// A row shown again may point at a file removed meanwhile, so the buttons are checked again before
// it appears.
void NativeBackupFileRow::showEvent(QShowEvent* event) {
    updateAvailability();
    QWidget::showEvent(event);
}

void NativeBackupFileRow::reveal() {
    // The file may have gone since the row was drawn: then no reveal, only the disabled look.
    updateAvailability();
    // Asks the disk a second time, so a file removed just now is not handed to the workspace.
    if (NativeBackupFileRowRules::fileExists(m_backup))
        Workspace::revealFile(NativeBackupFileRowRules::path(m_backup));
}
