#pragma once

#include "SetupSurface.h"

#include <QPointer>

class SetupButton;
class SetupProductCard;
class SetupScanRow;
class SetupState;
class SetupText;
class QVBoxLayout;

// The wizard's scan screen: the five checks as rows, the scan's status line, "Cancel Setup",
// and after a failed scan a recovery panel with "Run Scan Again", "Advanced Setup" and
// "Technical Details". Shown with freshly queued rows and no scan running, it starts a scan.
class SetupScanView : public SetupBackground {
    Q_OBJECT
public:
    explicit SetupScanView(SetupState* state, QWidget* parent = nullptr);

    QList<SetupScanRow*> rows() const { return m_rows; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeSidebar();
    QWidget* makeContent();
    QWidget* makeRecoveryPanel(QWidget* parent);
    void applyAppearRule();
    void refreshRows();
    void refreshStatus();

    QPointer<SetupState> m_state;
    SetupProductCard* m_card = nullptr;
    SetupText* m_statusLine = nullptr;
    SetupSurface* m_rowsCard = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QList<SetupScanRow*> m_rows;
    QList<QWidget*> m_rowDividers;
    SetupText* m_hint = nullptr;
    QWidget* m_recoveryPanel = nullptr;
    SetupText* m_advancedText = nullptr;
    SetupText* m_detailText = nullptr;
};
