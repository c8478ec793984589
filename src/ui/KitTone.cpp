#include "KitTone.h"

#include "Contrast.h"
#include "SystemColors.h"

namespace KitTones {

SchemeColor labelColor(KitTone tone) {
    switch (tone) {
    case KitTone::success:
        return SchemeColor::srgb(0.24, 0.92, 0.42);
    case KitTone::info:
        return SchemeColor::srgb(0.20, 0.56, 1.00);
    case KitTone::attention:
        return SchemeColor::srgb(1.00, 0.63, 0.18);
    case KitTone::critical:
        return SchemeColor::srgb(1.00, 0.28, 0.25);
    case KitTone::neutral:
        break;
    }
    return SystemColors::secondaryLabel();
}

SchemeColor backgroundColor(KitTone tone) {
    return labelColor(tone).withOpacity(0.14);
}

SchemeColor borderColor(KitTone tone) {
    return labelColor(tone).withOpacity(0.34);
}

SchemeColor textColor(KitTone tone) {
    return Contrast::readableOn(labelColor(tone), backgroundColor(tone));
}

} // namespace KitTones
