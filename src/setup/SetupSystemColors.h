#pragma once

#include <QColor>

// The named system colours as the wizard draws them: read for the current scheme on each call.
namespace SetupSystemColors {

QColor green();
QColor red();
QColor blue();
QColor orange();
QColor gray();
// `color` with its opacity multiplied by `opacity`.
QColor withOpacity(QColor color, qreal opacity);

} // namespace SetupSystemColors
