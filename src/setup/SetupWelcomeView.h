#pragma once

#include "SetupSurface.h"

#include <functional>

class SetupButton;

// The wizard's first screen: product introduction, a decorative sidebar with the maker logo,
// three feature rows, an information panel, and one action, "Start Quick Setup" (also the
// Return key).
class SetupWelcomeView : public SetupBackground {
    Q_OBJECT
public:
    explicit SetupWelcomeView(std::function<void()> startQuickSetup, QWidget* parent = nullptr);

private:
    QWidget* makeSidebar();
    QWidget* makeContent();
    QWidget* makeWelcomeColumn();
    QWidget* makeInfoPanel();

    std::function<void()> m_startQuickSetup;
    SetupButton* m_startButton = nullptr;
};
