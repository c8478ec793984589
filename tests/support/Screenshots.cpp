#include "Screenshots.h"

#include "Appearance.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace Screenshots {

QPalette palette(bool dark) {
    if (!dark)
        return QPalette(QColor(236, 236, 236), QColor(246, 246, 246));
    QPalette result(QColor(58, 58, 60), QColor(30, 30, 32));
    result.setColor(QPalette::WindowText, QColor(235, 235, 240));
    result.setColor(QPalette::Text, QColor(235, 235, 240));
    result.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    result.setColor(QPalette::Base, QColor(44, 44, 46));
    result.setColor(QPalette::AlternateBase, QColor(52, 52, 54));
    result.setColor(QPalette::Highlight, QColor(10, 132, 255));
    result.setColor(QPalette::HighlightedText, Qt::white);
    result.setColor(QPalette::PlaceholderText, QColor(150, 150, 155));
    return result;
}

bool render(QWidget* widget, const QString& directory, const QString& name) {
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
        written = widget->grab().save(file) && written;
    }
    QApplication::setPalette(previousPalette);
    Appearance::setOverride(previousScheme);
    return written;
}

} // namespace Screenshots
