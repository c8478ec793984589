#pragma once

#include "NativeBackupFile.h"

#include <QWidget>

class KitButton;
class KitLabel;
class NativeDashboardStatusBadge;

// One backup file in a library's history: date and name, status, size, and buttons that reveal
// the file in the file manager. A file that is gone keeps its row with both buttons disabled.
class NativeBackupFileRow : public QWidget {
    Q_OBJECT

public:
    explicit NativeBackupFileRow(const NativeBackupFile& backup, QWidget* parent = nullptr);

    void setBackup(const NativeBackupFile& backup);
    const NativeBackupFile& backup() const { return m_backup; }
    // Asks the file system again whether the file exists and enables the buttons accordingly.
    void updateAvailability();

    KitButton* errorAnalysisButton() const { return m_errorAnalysis; }
    KitButton* showInFinderButton() const { return m_showInFinder; }
    NativeDashboardStatusBadge* statusBadge() const { return m_status; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reveal();

    NativeBackupFile m_backup;
    KitLabel* m_date;
    KitLabel* m_name;
    NativeDashboardStatusBadge* m_status;
    KitLabel* m_size;
    KitButton* m_errorAnalysis;
    KitButton* m_showInFinder;
};
