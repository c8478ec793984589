/*
 * Captures a widget in the light and dark schemes by switching the application palette and the
 * Appearance override, grabbing the widget after each switch, then restoring both.
 */
#include "Screenshots.h"

#include "Appearance.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace Screenshots {

QPalette palette(bool dark) {
    return Appearance::palette(dark);
}

bool render(QWidget* widget, const QString& directory, const QString& name) {
    // Saved before anything changes so both can be put back after the loop.
    const Appearance::Override previousScheme = Appearance::currentOverride();
    const QPalette previousPalette = QApplication::palette();
    if (!widget->isVisible()) {
        widget->show();
        if (!QTest::qWaitForWindowExposed(widget))
            return false;
    }
    QDir().mkpath(directory);
    bool written = true;
    for (const bool dark : {false, true}) {
        QApplication::setPalette(palette(dark));
        Appearance::setOverride(dark ? Appearance::Override::Dark : Appearance::Override::Light);
        // Let the scheme change reach every piece and the layouts settle before grabbing.
        QTest::qWait(50);
        const QString file = QDir(directory).filePath(name + (dark ? "-dark.png" : "-light.png"));
        // The save runs before && so a failed light image does not skip the dark one.
        written = widget->grab().save(file) && written;
    }
    QApplication::setPalette(previousPalette);
    Appearance::setOverride(previousScheme);
    return written;
}

} // namespace Screenshots
