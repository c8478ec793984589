/*
 * Derives a tone's colours from its label colour: lower opacities of it for the background and the
 * border, and a contrast-adjusted version of it for text on that background.
 */
#include "KitTone.h"

#include "Contrast.h"
#include "SystemColors.h"

namespace KitTones {

SchemeColor labelColor(KitTone tone) {
    switch (tone) {
    case KitTone::success:
        return SystemColors::successTint();
    case KitTone::info:
        return SystemColors::infoTint();
    case KitTone::attention:
        return SystemColors::attentionTint();
    case KitTone::critical:
        return SystemColors::criticalTint();
    // Neutral leaves the switch, as does any value outside the five cases, and gets the secondary
    // label colour.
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
