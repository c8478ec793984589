#pragma once

#include <QColor>

// The desktop's named colours as the wizard uses them, in the current colour scheme.
namespace SetupSystemColors {

QColor green();
QColor red();
QColor blue();
QColor orange();
QColor gray();
// `color` with its opacity multiplied by `opacity`.
QColor withOpacity(QColor color, qreal opacity);

} // namespace SetupSystemColors
