#include "SetupSystemColors.h"

#include "Appearance.h"
#include "Contrast.h"
#include "SystemColors.h"

// The kit's named colours, resolved for the current scheme at the moment they are drawn.
namespace SetupSystemColors {

QColor green() {
    return SystemColors::green().resolved();
}

QColor red() {
    return SystemColors::red().resolved();
}

QColor blue() {
    return SystemColors::blue().resolved();
}

QColor orange() {
    return SystemColors::orange().resolved();
}

QColor gray() {
    return SystemColors::gray().resolved();
}

QColor readableOn(const QColor& text, const QColor& fill) {
    return Contrast::readable(text, Contrast::over(fill, Contrast::hardestSurface(Appearance::isDark())));
}

} // namespace SetupSystemColors
