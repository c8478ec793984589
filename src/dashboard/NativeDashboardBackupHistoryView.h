#pragma once

#include "NativeBackupFile.h"
#include "RoundedPanel.h"

#include <QList>

class DisclosureGroup;
class KitLabel;
class NativeBackupFileRow;
class QVBoxLayout;

// A library's backup files under a disclosure titled with their count; closed at first. Rows
// are made only while it is open (a library may hold thousands of files) and are updated in
// place on each reload, so an open history stays open.
class NativeDashboardBackupHistoryView : public RoundedPanel {
    Q_OBJECT

public:
    explicit NativeDashboardBackupHistoryView(QWidget* parent = nullptr);

    void setBackups(const QList<NativeBackupFile>& backups, const QString& backupCountLabel);
    // Says whose history the toggle opens, so toggles of different cards can be told apart.
    void describeFor(const QString& libraryName);
    bool isExpanded() const;
    void setExpanded(bool expanded);

    DisclosureGroup* disclosure() const { return m_disclosure; }
    QList<NativeBackupFileRow*> rows() const { return m_rows; }
    // Dividers shown between rows.
    int dividerCount() const;

private:
    void updateContent();

    QList<NativeBackupFile> m_backups;
    DisclosureGroup* m_disclosure;
    QWidget* m_content;
    QVBoxLayout* m_list;
    KitLabel* m_empty;
    QList<NativeBackupFileRow*> m_rows;
    QList<QWidget*> m_dividers;
};
