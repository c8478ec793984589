#pragma once

#include "NativeDiscoveredProjectLibrary.h"
#include "RoundedPanel.h"

#include <functional>

class KitButton;
class KitLabel;
class NativeDashboardStatusBadge;

// One found library in the add sheet: its name, its status badge and the button that copies it
// into the manual fields. Only the "Select"/"Selected" button of an available library calls back.
class NativeDiscoveredProjectLibraryRow : public RoundedPanel {
    Q_OBJECT

public:
    NativeDiscoveredProjectLibraryRow(const NativeDiscoveredProjectLibrary& library, bool isSelected,
                                      std::function<void()> select, QWidget* parent = nullptr);

    const NativeDiscoveredProjectLibrary& library() const { return m_library; }
    KitLabel* nameLabel() const { return m_name; }
    NativeDashboardStatusBadge* badge() const { return m_badge; }
    KitButton* button() const { return m_button; }

private:
    NativeDiscoveredProjectLibrary m_library;
    KitLabel* m_name;
    NativeDashboardStatusBadge* m_badge;
    KitButton* m_button;
};
