#pragma once

#include "SchemeColor.h"

#include <QColor>

// The named system colours as the wizard draws them: read for the current scheme on each call.
namespace SetupSystemColors {

QColor green();
QColor red();
QColor blue();
QColor orange();
QColor gray();
// Tinted text on a tinted fill: the text's hue at a depth that reads at 4.5:1 on the fill laid
// over the current scheme's surfaces.
QColor readableOn(const QColor& text, const QColor& fill);

} // namespace SetupSystemColors
