/*
 * Measures WCAG contrast between colours and adjusts a text colour until it reaches a target
 * ratio. Colours are composited with over() and reduced to relative luminance. readable() bisects
 * between the text and the scheme's primary text colour, and readableOn() repeats that for the
 * dark and the light scheme, over a fill laid on a surface.
 */
#include "Contrast.h"

#include "SystemColors.h"

#include <QFont>

#include <algorithm>
#include <cmath>

namespace Contrast {

namespace {

// Decodes an sRGB channel in 0..1 to linear light; 0.5 becomes about 0.214.
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color) {
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// A little above the target, so rounding to 8-bit channels on screen cannot drop below it.
constexpr double margin = 0.1;

QColor mix(const QColor& from, const QColor& to, double amount) {
    const auto channel = [amount](double a, double b) { return float(a + (b - a) * amount); };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()));
}

} // namespace

QColor over(const QColor& top, const QColor& bottom) {
    const double alpha = top.alphaF();
    const auto mixed = [alpha](double a, double b) { return float(a * alpha + b * (1 - alpha)); };
    return QColor::fromRgbF(mixed(top.redF(), bottom.redF()), mixed(top.greenF(), bottom.greenF()),
                            mixed(top.blueF(), bottom.blueF()));
}

double ratio(const QColor& text, const QColor& background) {
    const double a = luminance(over(text, background));
    const double b = luminance(background);
    // The lighter luminance over the darker, each plus 0.05: white on black gives 1.05 / 0.05 =
    // 21, and equal colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

bool isLargeText(qreal points, int weight) {
    return points >= 24 || (points >= 19 && weight >= QFont::Bold);
}

QColor hardestSurface(bool darkScheme) {
    // Light: the wizard's sidebar; dark: a row veil on a raised panel.
    return darkScheme ? over(SystemColors::whiteBlack(0.055, 0).dark, SystemColors::panel().dark)
                      : SchemeColor::srgb(0.90, 0.93, 0.95);
}

QColor readable(const QColor& text, const QColor& background, double target) {
    const double wanted = target + margin;
    if (ratio(text, background) >= wanted)
        return text;
    const bool lightBackground = luminance(background) > 0.18;
    // The primary text colour is resolved for the dark scheme only when the background's luminance
    // is at most 0.18.
    const QColor label = SystemColors::primaryText().resolved(!lightBackground);
    const QColor opaque = over(text, background);
    // The least amount of the label colour that reaches the target, found by halving.
    double low = 0, high = 1;
    // high moves only to a midpoint that reaches the target, so the result either reaches it or,
    // when no mix does, is the label colour itself after twenty halvings.
    for (int step = 0; step < 20; ++step) {
        const double middle = (low + high) / 2;
        (ratio(mix(opaque, label, middle), background) >= wanted ? high : low) = middle;
    }
    return mix(opaque, label, high);
}

SchemeColor readableOn(const SchemeColor& text, const SchemeColor& fill, const SchemeColor& surface) {
    const auto scheme = [&](bool dark) {
        const QColor under = surface.isValid() ? surface.resolved(dark) : hardestSurface(dark);
        // An invalid fill means the text sits directly on the surface.
        const QColor background = fill.isValid() ? over(fill.resolved(dark), under) : under;
        return readable(text.resolved(dark), background);
    };
    return {scheme(true), scheme(false)};
}

SchemeColor readableOnSurface(const SchemeColor& text, const SchemeColor& surface) {
    return readableOn(text, {}, surface);
}

} // namespace Contrast
