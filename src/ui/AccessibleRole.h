#pragma once

#include <QAccessible>

// Painted widgets that Qt would publish as anonymous fillers: each class named here is published
// to assistive technology with a fixed role (its name and description stay the widget's own).
class AccessibleRole {
public:
    // Widgets of `className` are published with `role` from now on; calling it again is harmless.
    static void publish(const char* className, QAccessible::Role role);
};
