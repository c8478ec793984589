/*
 * Decides whether the light or the dark scheme applies and builds the application palette for
 * each. isDark checks, in order, the in-process override, the KOLVANE_BACKUP_APPEARANCE variable
 * and the lightness of the palette's window colour. Views hear changes through one notifier. It
 * emits schemeChanged when setOverride changes the value and, through an event filter on the
 * application, when the application palette changes. followDesktopScheme keeps the palette in line
 * with the desktop preference by reapplying it, and those palette changes then reach the notifier.
 */
#include "Appearance.h"

#include "DesktopColorScheme.h"
#include "SystemColors.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QStyle>

namespace {

// The override is process-wide and starts as None, which lets the environment and the palette
// decide.
Appearance::Override& overrideValue() {
    static Appearance::Override value = Appearance::Override::None;
    return value;
}

} // namespace

// Only the application object's own palette-change event emits. The base result is returned, so
// the event is never consumed.
bool AppearanceNotifier::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application sees every event; the type test keeps it cheap.
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance())
        emit schemeChanged();
    return QObject::eventFilter(watched, event);
}

bool Appearance::isDark() {
    switch (overrideValue()) {
    case Override::Dark:
        return true;
    case Override::Light:
        return false;
    case Override::None:
        break;
    }
    const QString forced = qEnvironmentVariable("KOLVANE_BACKUP_APPEARANCE").trimmed().toLower();
    if (forced == QLatin1String("dark"))
        return true;
    if (forced == QLatin1String("light"))
        return false;
    // The built palettes land on either side of the 0.5 cut: the dark window (30,30,32) has a
    // lightness of about 0.12 and the light one (246,246,246) about 0.96.
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

void Appearance::setOverride(Override value) {
    // Setting the same value again emits nothing.
    if (overrideValue() == value)
        return;
    overrideValue() = value;
    // notifier() may create the notifier here, so setOverride works before any view has asked for
    // it.
    emit notifier()->schemeChanged();
}

Appearance::Override Appearance::currentOverride() {
    return overrideValue();
}

// The QPointer clears when the application deletes the notifier, so the next call makes a new one.
// Without an application, the notifier has no parent and no filter is installed.
AppearanceNotifier* Appearance::notifier() {
    // Owned by the application, so it goes with it; a later application gets a new one.
    static QPointer<AppearanceNotifier> instance;
    if (!instance) {
        instance = new AppearanceNotifier(QCoreApplication::instance());
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(instance);
    }
    return instance;
}

bool Appearance::reduceMotion() {
    // Any non-empty value other than "1", such as "0" or "yes", turns reduced motion off.
    const QString forced = qEnvironmentVariable("KOLVANE_BACKUP_REDUCE_MOTION").trimmed();
    if (!forced.isEmpty())
        return forced == QLatin1String("1");
    // Both combo animation and the style's animation duration must be off. Without a QApplication
    // the answer is false.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return !app->isEffectEnabled(Qt::UI_AnimateCombo) &&
               app->style()->styleHint(QStyle::SH_Widget_Animation_Duration) == 0;
    return false;
}

QColor Appearance::secondaryLabel() {
    return SystemColors::secondaryLabel().resolved(isDark());
}

// QPalette(button, window) derives the remaining roles from these two colours, and the calls below
// override some of them.
QPalette Appearance::palette(bool dark) {
    if (!dark) {
        QPalette light(QColor(236, 236, 236), QColor(246, 246, 246));
        light.setColor(QPalette::Highlight, QColor(0, 110, 230));
        light.setColor(QPalette::HighlightedText, Qt::white);
        light.setColor(QPalette::Link, QColor(0, 95, 204));
        light.setColor(QPalette::ToolTipBase, QColor(255, 255, 240));
        light.setColor(QPalette::ToolTipText, Qt::black);
        light.setColor(QPalette::PlaceholderText, QColor(110, 110, 115));
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            light.setColor(QPalette::Disabled, role, QColor(150, 150, 150));
        return light;
    }
    const QColor text(235, 235, 240);
    QPalette result(QColor(58, 58, 60), QColor(30, 30, 32));
    result.setColor(QPalette::WindowText, text);
    result.setColor(QPalette::Text, text);
    result.setColor(QPalette::ButtonText, text);
    result.setColor(QPalette::BrightText, Qt::white);
    result.setColor(QPalette::Base, QColor(44, 44, 46));
    result.setColor(QPalette::AlternateBase, QColor(52, 52, 54));
    // The selection colour is the dark variant of the shared system blue.
    result.setColor(QPalette::Highlight, SystemColors::blue().dark);
    result.setColor(QPalette::HighlightedText, Qt::white);
    result.setColor(QPalette::Link, QColor(100, 170, 255));
    result.setColor(QPalette::LinkVisited, QColor(180, 140, 255));
    result.setColor(QPalette::ToolTipBase, QColor(44, 44, 46));
    result.setColor(QPalette::ToolTipText, text);
    result.setColor(QPalette::PlaceholderText, QColor(150, 150, 155));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        result.setColor(QPalette::Disabled, role, QColor(120, 120, 125));
    result.setColor(QPalette::Disabled, QPalette::Base, QColor(36, 36, 38));
    result.setColor(QPalette::Disabled, QPalette::Button, QColor(46, 46, 48));
    return result;
}

void Appearance::applyPalette(bool dark) {
    QApplication::setPalette(palette(dark));
}

// A forced scheme is applied once, and no desktop listener is made.
void Appearance::followDesktopScheme() {
    const QString forced = qEnvironmentVariable("KOLVANE_BACKUP_APPEARANCE").trimmed().toLower();
    if (forced == QLatin1String("dark") || forced == QLatin1String("light")) {
        applyPalette(forced == QLatin1String("dark"));
        return;
    }
    // Parented to the application, the listener lives as long as the application does.
    auto* desktop = new DesktopColorScheme(QCoreApplication::instance());
    // Without a preference the palette the application started with stays.
    const QPalette initial = QApplication::palette();
    const auto follow = [desktop, initial] {
        switch (desktop->preference()) {
        case DesktopColorScheme::Preference::dark:
            applyPalette(true);
            break;
        case DesktopColorScheme::Preference::light:
            applyPalette(false);
            break;
        case DesktopColorScheme::Preference::none:
            QApplication::setPalette(initial);
            break;
        }
    };
    // With desktop as the context, the connection ends when the listener is destroyed.
    QObject::connect(desktop, &DesktopColorScheme::preferenceChanged, desktop, follow);
    // On start the palette changes only when the desktop states a preference.
    if (desktop->preference() != DesktopColorScheme::Preference::none)
        follow();
}
