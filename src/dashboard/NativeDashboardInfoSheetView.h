#pragma once

#include "NativeDashboardInfoSheetModel.h"

#include <QDialog>

#include <functional>

class KitButton;

// A sheet that explains that a feature lives in the Legacy Dashboard and offers to open it.
// Open Legacy Dashboard closes the sheet first and then calls `openLegacyDashboard`.
class NativeDashboardInfoSheetView : public QDialog {
    Q_OBJECT

public:
    NativeDashboardInfoSheetView(const NativeDashboardInfoSheetModel& model,
                                 std::function<void()> openLegacyDashboard, QWidget* parent = nullptr);

    const NativeDashboardInfoSheetModel& model() const { return m_model; }
    KitButton* cancelButton() const { return m_cancel; }
    KitButton* openLegacyDashboardButton() const { return m_openLegacy; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NativeDashboardInfoSheetModel m_model;
    std::function<void()> m_openLegacyDashboard;
    KitButton* m_cancel;
    KitButton* m_openLegacy;
};
