#pragma once

#include <QPalette>
#include <QString>

class QWidget;

// Renders screens for review: each widget once in the light and once in the dark scheme.
namespace Screenshots {

// The Fusion palette of a scheme, so standard widgets match the forced scheme.
QPalette palette(bool dark);

// Writes <directory>/<name>-light.png and <name>-dark.png; shows the widget when hidden. The
// scheme and palette are put back afterwards. False when a file could not be written.
bool render(QWidget* widget, const QString& directory, const QString& name);

} // namespace Screenshots
