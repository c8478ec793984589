#pragma once

#include "SchemeColor.h"

// The one table of colours: the system's named colours, the fixed tints of tones and brand, and
// the surfaces and text colours that the screens share. Palettes, tones and the contrast rule
// read their values from here.
namespace SystemColors {

SchemeColor green();
SchemeColor blue();
SchemeColor red();
SchemeColor orange();
SchemeColor gray();
SchemeColor label();
// The light one is darker than the desktop convention of 0.6 so that it reads at 4.5:1 on
// every light surface.
SchemeColor secondaryLabel();

// The fixed tints of the dashboard's tones, the same in both schemes.
SchemeColor successTint();
SchemeColor infoTint();
SchemeColor attentionTint();
SchemeColor criticalTint();

// The wizard's and the maker mark's accents, the same in both schemes.
SchemeColor brandBlue();
SchemeColor brandRed();

// The screens' window background, their raised panels and their texts.
SchemeColor windowBackground();
SchemeColor panel();
// White (dark) or sRGB (0.08, 0.10, 0.12) (light): the screens' primary text and the colour that
// tinted texts are moved toward until they read.
SchemeColor primaryText();
// White (dark) or black (light) at the given opacities.
SchemeColor whiteBlack(qreal darkOpacity, qreal lightOpacity);

} // namespace SystemColors
