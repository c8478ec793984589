#pragma once

#include "KitButton.h"

// The blue-tinted outline button of the diagnostics sheet, its rows and the Diagnostics tab.
class DiagnosticsSecondaryButtonStyle {
public:
    static ButtonLook look();
    // A button in this style with an optional symbol before its title.
    static KitButton* makeButton(const QString& title, const QString& symbolName, const QString& objectName,
                                 QWidget* parent = nullptr);
};
