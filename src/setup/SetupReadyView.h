#pragma once

#include "SetupSurface.h"

#include <QPointer>

#include <functional>

class SetupButton;
class SetupState;
class SetupText;

// The wizard's last screen: the success mark, three summary cards (library count, the fixed
// schedule, backup location), "Review Settings", and "Start Protecting My Projects" (also the
// Return key), which hands over to the dashboard exactly once.
class SetupReadyView : public SetupBackground {
    Q_OBJECT
public:
    // `buttonActivated` runs on every activation of the primary button (the transition debug
    // log); `openDashboard` only on the first.
    SetupReadyView(SetupState* state, std::function<void()> openDashboard,
                   std::function<void()> buttonActivated = {}, QWidget* parent = nullptr);

    bool isOpeningDashboard() const { return m_isOpeningDashboard; }

private:
    QWidget* makeSidebar();
    QWidget* makeContent();
    QWidget* makeSummaryCard(const QString& title, SetupText* value, const QString& detail,
                             const QString& symbol, std::function<QColor()> tint, QWidget* parent);
    void activatePrimary();
    void refresh();

    QPointer<SetupState> m_state;
    std::function<void()> m_openDashboard;
    std::function<void()> m_buttonActivated;
    bool m_isOpeningDashboard = false;
    SetupButton* m_primaryButton = nullptr;
    SetupText* m_libraryCount = nullptr;
    SetupText* m_backupLocation = nullptr;
    SetupText* m_placeholder = nullptr;
};
