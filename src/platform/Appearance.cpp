#include "Appearance.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QStyle>

namespace {

Appearance::Override& overrideValue() {
    static Appearance::Override value = Appearance::Override::None;
    return value;
}

} // namespace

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
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

void Appearance::setOverride(Override value) {
    if (overrideValue() == value)
        return;
    overrideValue() = value;
    emit notifier()->schemeChanged();
}

Appearance::Override Appearance::currentOverride() {
    return overrideValue();
}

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
    const QString forced = qEnvironmentVariable("KOLVANE_BACKUP_REDUCE_MOTION").trimmed();
    if (!forced.isEmpty())
        return forced == QLatin1String("1");
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return !app->isEffectEnabled(Qt::UI_AnimateCombo) &&
               app->style()->styleHint(QStyle::SH_Widget_Animation_Duration) == 0;
    return false;
}

QColor Appearance::secondaryLabel() {
    return isDark() ? QColor::fromRgbF(0.92f, 0.92f, 0.96f, 0.6f)
                    : QColor::fromRgbF(0.24f, 0.24f, 0.26f, 0.6f);
}
