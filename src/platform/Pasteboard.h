#pragma once

#include <QString>

// The general pasteboard (clipboard), plain text only.
class Pasteboard {
public:
    static void setString(const QString& text);
    static QString string();
};
