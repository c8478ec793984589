/*
 * Computes WCAG relative luminance and contrast ratios, and moves text colours along lightness
 * until they pass. readableOn calls readable once per scheme, after laying the fill over that
 * scheme's hardest surface; readable tests each step with ratio, which composites the text with
 * over.
 */
#include "Contrast.h"

#include <algorithm>
#include <cmath>

namespace Contrast {

namespace {

// Turns an sRGB channel in 0..1 into linear light: a straight line near black, a 2.4 power curve
// above.
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color) {
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// A little above the minimum, so rounding to 8-bit channels on screen cannot drop below it.
constexpr double targetRatio = minimumRatio + 0.1;

} // namespace

// The result is opaque, and bottom's own alpha is ignored: red 1 at alpha 0.5 over red 0 gives red
// 0.5.
QColor over(const QColor& top, const QColor& bottom) {
    const double alpha = top.alphaF();
    const auto mix = [alpha](double a, double b) { return float(a * alpha + b * (1 - alpha)); };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()));
}

double ratio(const QColor& text, const QColor& background) {
    const double a = luminance(over(text, background));
    const double b = luminance(background);
    // Lighter plus 0.05 over darker plus 0.05, so the argument order does not matter and the
    // result runs from 1 (equal) to 21 (white on black).
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor hardestSurface(bool darkScheme) {
    // Light: the wizard's sidebar; dark: a row veil (white at 0.055) on a dark card.
    return darkScheme ? over(SchemeColor::srgb(1, 1, 1, 0.055), SchemeColor::srgb(0.07, 0.10, 0.12))
                      : SchemeColor::srgb(0.90, 0.93, 0.95);
}

QColor readable(const QColor& text, const QColor& background) {
    if (ratio(text, background) >= targetRatio)
        return text;
    const bool lightBackground = luminance(background) > 0.18;
    const QColor opaque = over(text, background);
    float hue = 0, saturation = 0, lightness = 0, alpha = 0;
    opaque.getHslF(&hue, &saturation, &lightness, &alpha);
    QColor candidate = opaque;
    // Lightness moves in 0.01 steps, toward black on a background with luminance above 0.18 and
    // toward white otherwise, for at most 100 steps. Hue and saturation are kept, and the text's
    // alpha is dropped because the composited colour is used.
    for (int step = 0; step < 100 && ratio(candidate, background) < targetRatio; ++step) {
        lightness = std::clamp(lightness + (lightBackground ? -0.01f : 0.01f), 0.0f, 1.0f);
        candidate = QColor::fromHslF(hue, saturation, lightness);
    }
    return candidate.toRgb();
}

SchemeColor readableOn(const SchemeColor& text, const SchemeColor& fill) {
    const auto scheme = [&](bool dark) {
        const QColor surface = hardestSurface(dark);
        const QColor background = fill.isValid() ? over(fill.resolved(dark), surface) : surface;
        return readable(text.resolved(dark), background);
    };
    return {scheme(true), scheme(false)};
}

} // namespace Contrast
