#pragma once

#include "SchemeColor.h"

// The tone of a banner, badge or summary card. It mirrors the store's dashboard tone case for
// case; the kit keeps its own so that it stays below the store. Views convert with
// KitTones::from(), which accepts any enum with these five cases.
enum class KitTone { success, info, attention, critical, neutral };

namespace KitTones {

// success, info, attention and critical are fixed sRGB colours; neutral is the system's
// secondary label colour and so follows the scheme.
SchemeColor labelColor(KitTone tone);
// The label colour at opacity 0.14.
SchemeColor backgroundColor(KitTone tone);
// The label colour at opacity 0.34.
SchemeColor borderColor(KitTone tone);
// The label colour as text on its background: the same hue, darkened in the light scheme (or
// lightened in the dark one) until it reads at 4.5:1.
SchemeColor textColor(KitTone tone);

template <typename Tone> KitTone from(Tone tone) {
    switch (tone) {
    case Tone::success:
        return KitTone::success;
    case Tone::info:
        return KitTone::info;
    case Tone::attention:
        return KitTone::attention;
    case Tone::critical:
        return KitTone::critical;
    case Tone::neutral:
        break;
    }
    return KitTone::neutral;
}

} // namespace KitTones
