#pragma once

#include "RoundedPanel.h"

#include <functional>

class KitButton;

// Stands in the library section while no library is configured; points to the Legacy Dashboard.
class NativeDashboardEmptyState : public RoundedPanel {
    Q_OBJECT

public:
    explicit NativeDashboardEmptyState(std::function<void()> openLegacyDashboard, QWidget* parent = nullptr);
    KitButton* openLegacyDashboardButton() const { return m_openLegacy; }

private:
    KitButton* m_openLegacy;
};
