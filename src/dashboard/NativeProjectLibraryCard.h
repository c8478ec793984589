#pragma once

#include "NativeProjectLibrary.h"
#include "RoundedPanel.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>

#include <functional>

class KitButton;
class KitLabel;
class NativeDashboardBackupHistoryView;
class NativeDashboardMetric;
class NativeDashboardStatusBadge;

// One configured library on the dashboard: name and status, Backup Now, Edit, the automation
// badge and Remove (through a confirmation), six facts and the backup history. The dashboard
// keeps one card per library index and updates it in place, so the open history and an open
// confirmation survive reloads.
class NativeProjectLibraryCard : public RoundedPanel {
    Q_OBJECT

public:
    using Action = std::function<void()>;

    NativeProjectLibraryCard(const NativeProjectLibrary& library, bool isBackupRunning, Action backupNow,
                             Action edit, Action remove, QWidget* parent = nullptr);

    void setLibrary(const NativeProjectLibrary& library, bool isBackupRunning);
    const NativeProjectLibrary& library() const { return m_library; }
    bool isBackupRunning() const { return m_isBackupRunning; }

    // Shows the remove confirmation; only its Remove button calls `remove`.
    void presentRemoveConfirmation();
    bool isRemoveConfirmationPresented() const;
    QMessageBox* removeConfirmation() const { return m_removeConfirmation; }

    KitLabel* nameLabel() const { return m_name; }
    NativeDashboardStatusBadge* statusBadge() const { return m_status; }
    NativeDashboardStatusBadge* automationBadge() const { return m_automation; }
    KitButton* backupNowButton() const { return m_backupNow; }
    KitButton* editButton() const { return m_edit; }
    KitButton* removeButton() const { return m_remove; }
    QList<NativeDashboardMetric*> metrics() const { return m_metrics; }
    NativeDashboardBackupHistoryView* history() const { return m_history; }

private:
    QWidget* makeHeader();
    QWidget* makeMetricGrid();
    void describeControls(const QString& name, bool isBackupRunning);

    NativeProjectLibrary m_library;
    bool m_isBackupRunning = false;
    Action m_backupNowAction;
    Action m_editAction;
    Action m_removeAction;
    KitLabel* m_name = nullptr;
    NativeDashboardStatusBadge* m_status = nullptr;
    NativeDashboardStatusBadge* m_automation = nullptr;
    KitButton* m_backupNow = nullptr;
    KitButton* m_edit = nullptr;
    KitButton* m_remove = nullptr;
    QList<NativeDashboardMetric*> m_metrics;
    NativeDashboardBackupHistoryView* m_history = nullptr;
    QPointer<QMessageBox> m_removeConfirmation;
};
