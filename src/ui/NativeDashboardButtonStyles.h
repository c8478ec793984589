#pragma once

#include "KitButton.h"

// The four button styles of the dashboard and the library sheets. Each gives the ButtonLook of
// a KitButton: KitButton("Backup Now", NativeDashboardSuccessButtonStyle{true}.look()).
// They look the same in both schemes, except that the outline styles darken their text in the
// light scheme just as far as it takes to read at 4.5:1 on their tinted fill.

// Green filled, white text: the main positive action.
struct NativeDashboardSuccessButtonStyle {
    bool compact;
    ButtonLook look() const;
};

// Blue filled, white text.
struct NativeDashboardPrimaryButtonStyle {
    ButtonLook look() const;
};

// Blue tinted fill with a blue outline: ordinary actions.
struct NativeDashboardSecondaryButtonStyle {
    bool compact = false;
    ButtonLook look() const;
};

// Red tinted fill with a red outline: destructive actions.
struct NativeDashboardDangerButtonStyle {
    bool compact;
    ButtonLook look() const;
};
