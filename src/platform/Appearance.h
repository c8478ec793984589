#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>

// Announces that the colour scheme may have changed: the override was set to another value, or
// the application palette changed at run time. Views repaint on it.
class AppearanceNotifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void schemeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Colour scheme and motion preferences as the views read them.
class Appearance {
public:
    // Dark when the palette's window colour is dark; KOLVANE_BACKUP_APPEARANCE=dark|light
    // or setOverride() forces one (tests).
    static bool isDark();
    enum class Override { None, Dark, Light };
    // Emits schemeChanged() when the value differs from the current one.
    static void setOverride(Override value);
    static Override currentOverride();
    // The one notifier; made on first use, watches the application for palette changes.
    static AppearanceNotifier* notifier();
    // KOLVANE_BACKUP_REDUCE_MOTION=1 forces it; else the desktop's animation setting.
    static bool reduceMotion();
    // The secondary label colour of the current scheme.
    static QColor secondaryLabel();

    // The application palette of a scheme, made for the Fusion style: standard widgets (scroll
    // bars, fields, menus, tool tips, Qt's file dialog) take their colours from it.
    static QPalette palette(bool dark);
    // Makes it the application palette; views hear it through schemeChanged().
    static void applyPalette(bool dark);
    // From now on the application palette follows the desktop's colour-scheme preference,
    // switching live; KOLVANE_BACKUP_APPEARANCE=dark|light forces one instead.
    static void followDesktopScheme();
};
