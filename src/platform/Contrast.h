#pragma once

#include "SchemeColor.h"

#include <QColor>

// Text contrast as WCAG measures it, and the one rule that makes tinted texts readable: the tint
// is moved toward the scheme's primary text colour only as far as the surface needs.
namespace Contrast {

// The ratio every text reaches at least against what it is drawn on.
constexpr double minimumRatio = 4.5;
// Large titles (24 points and up, or 19 points and up in bold) need only this.
constexpr double largeTextRatio = 3.0;

// `top` (with its opacity) laid over the opaque `bottom`.
QColor over(const QColor& top, const QColor& bottom);
// WCAG contrast ratio of a colour (composited over the background) against the opaque background.
double ratio(const QColor& text, const QColor& background);
// Whether a text of this size in points and weight counts as large.
bool isLargeText(qreal points, int weight);
// The surface of a scheme that tinted text is hardest to read on: the darkest of the light
// scheme's backgrounds, the lightest of the dark scheme's. For kit pieces that sit on many.
QColor hardestSurface(bool darkScheme);
// `text` mixed with the primary text colour that suits `background` (dark text on a light
// surface, white on a dark one) just far enough to reach `target` against the opaque
// `background`; unchanged when it already does.
QColor readable(const QColor& text, const QColor& background, double target = minimumRatio);
// Per scheme: `text` made readable on `fill` laid over `surface` (the scheme's hardest surface
// when `surface` is not valid).
SchemeColor readableOn(const SchemeColor& text, const SchemeColor& fill, const SchemeColor& surface = {});
// Per scheme: `text` made readable directly on the opaque `surface`.
SchemeColor readableOnSurface(const SchemeColor& text, const SchemeColor& surface);

} // namespace Contrast
