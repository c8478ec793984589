#pragma once

#include "SchemeColor.h"

#include <QColor>

// Text contrast as WCAG measures it, and text colours moved just far enough to be readable.
namespace Contrast {

// The ratio the kit's texts reach at least against what they are drawn on.
constexpr double minimumRatio = 4.5;

// `top` (with its opacity) laid over the opaque `bottom`.
QColor over(const QColor& top, const QColor& bottom);
// WCAG contrast ratio of a colour (composited over the background) against the opaque background.
double ratio(const QColor& text, const QColor& background);
// The surface of a scheme that tinted text is hardest to read on: the darkest of the light
// scheme's backgrounds, the lightest of the dark scheme's.
QColor hardestSurface(bool darkScheme);
// `text` with its hue kept, darkened on a light background or lightened on a dark one until it
// reaches minimumRatio against the opaque `background`; unchanged when it already does.
QColor readable(const QColor& text, const QColor& background);
// Per scheme: `text` made readable on `fill` laid over that scheme's hardest surface.
SchemeColor readableOn(const SchemeColor& text, const SchemeColor& fill);

} // namespace Contrast
