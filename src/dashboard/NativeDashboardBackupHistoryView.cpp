/*
 * Builds a rounded panel holding a DisclosureGroup whose content is a vertical list: an
 * empty-state label, then backup rows with a divider between neighbours. setBackups stores the
 * list and sets the count title and accessible name. updateContent runs after setBackups and on
 * every expand or collapse, and brings the row widgets in line with the stored list. While the
 * group is closed no rows or dividers exist. While it is open there is one row per backup and one
 * divider fewer than rows, and rows that already exist are reused by position.
 */
#include "NativeDashboardBackupHistoryView.h"

#include "DisclosureGroup.h"
#include "Fonts.h"
#include "KitLabel.h"
#include "NativeBackupFileRow.h"
#include "NativeDashboardPalette.h"
#include "NativeDashboardParts.h"

#include <QVBoxLayout>

NativeDashboardBackupHistoryView::NativeDashboardBackupHistoryView(QWidget* parent) : RoundedPanel(parent) {
    setObjectName(QStringLiteral("backupHistory"));
    setFillColor(NativeDashboardPalette::historyBackgroundColor());
    setBorderColor(NativeDashboardPalette::historyBorderColor());

    // The title stays empty until setBackups gives it the count label.
    m_disclosure = new DisclosureGroup(QString());
    m_disclosure->setObjectName(QStringLiteral("backupHistoryDisclosure"));
    m_disclosure->setTint(NativeDashboardPalette::accentColor());
    m_disclosure->setTitleFont(Fonts::system(12, QFont::Bold));
    m_disclosure->titleLabel()->setColor(NativeDashboardPalette::primaryTextColor());

    m_content = new QWidget;
    m_list = new QVBoxLayout(m_content);
    m_list->setContentsMargins(0, 8, 0, 0);
    m_list->setSpacing(0);
    m_empty = NativeDashboardParts::label(
        QStringLiteral("No backup files found yet."), Fonts::system(12, QFont::Medium),
        NativeDashboardPalette::historySecondaryTextColor(), QStringLiteral("noBackupFilesLabel"));
    m_empty->setContentsMargins(0, 8, 0, 8);
    m_list->addWidget(m_empty);
    m_disclosure->setContent(m_content);
    // Collapsing deletes every row and divider; expanding builds them again from m_backups.
    connect(m_disclosure, &DisclosureGroup::expandedChanged, this, [this] { updateContent(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 9, 12, 9);
    layout->addWidget(m_disclosure);
}

void NativeDashboardBackupHistoryView::setBackups(const QList<NativeBackupFile>& backups,
                                                  const QString& backupCountLabel) {
    m_backups = backups;
    NativeDashboardParts::setText(m_disclosure->titleLabel(), backupCountLabel);
    // The toggle itself carries the count, so a screen reader names what it opens.
    if (m_disclosure->accessibleName() != backupCountLabel) {
        m_disclosure->setAccessibleName(backupCountLabel);
        m_disclosure->header()->setAccessibleName(backupCountLabel);
    }
    updateContent();
}

void NativeDashboardBackupHistoryView::describeFor(const QString& libraryName) {
    const QString description = QStringLiteral("Backup history of %1").arg(libraryName);
    // Only the header's description is compared, because the group and the header always get the
    // same text together here.
    if (m_disclosure->header()->accessibleDescription() != description) {
        m_disclosure->setAccessibleDescription(description);
        m_disclosure->header()->setAccessibleDescription(description);
    }
}

bool NativeDashboardBackupHistoryView::isExpanded() const {
    return m_disclosure->isExpanded();
}

void NativeDashboardBackupHistoryView::setExpanded(bool expanded) {
    m_disclosure->setExpanded(expanded);
}

int NativeDashboardBackupHistoryView::dividerCount() const {
    return int(m_dividers.size());
}

void NativeDashboardBackupHistoryView::updateContent() {
    // For example, an open history with 5 backups wants 5 rows; a closed one wants 0 whatever the
    // list holds.
    const qsizetype wanted = isExpanded() ? m_backups.size() : 0;
    // The empty label shows only when the history is open and has no backups; a closed panel shows
    // just its title.
    m_empty->setVisible(isExpanded() && m_backups.isEmpty());
    // Trims from the end, and each row takes the last divider with it. For example, 4 rows and 3
    // dividers trimmed to 2 lose row 4 with divider 3, then row 3 with divider 2. The last row
    // removed has no divider left, hence the check.
    while (m_rows.size() > wanted) {
        delete m_rows.takeLast();
        if (!m_dividers.isEmpty())
            delete m_dividers.takeLast();
    }
    // Kept rows take the backup at their own position, so a reload with the same count changes
    // text only and adds nothing to the layout.
    for (qsizetype position = 0; position < m_rows.size(); ++position)
        m_rows.at(position)->setBackup(m_backups.at(position));
    while (m_rows.size() < wanted) {
        // A divider separates each row from the one before it, so the last row has none after it.
        if (!m_rows.isEmpty()) {
            auto* divider = new NativeDashboardDivider(Qt::Horizontal);
            divider->setObjectName(QStringLiteral("backupHistoryDivider"));
            m_list->addWidget(divider);
            divider->show();
            m_dividers.append(divider);
        }
        // m_rows.size() is the index of the first backup without a row. For example, 2 rows and 5
        // wanted append rows for backups 2, 3 and 4, each after a new divider.
        auto* row = new NativeBackupFileRow(m_backups.at(m_rows.size()));
        m_list->addWidget(row);
        row->show();
        m_rows.append(row);
    }
}
