/*
 * Gives the add and edit sheets their colours and fonts. Most colours come straight from the
 * shared system colours, and the others are built by whiteBlack from two fractions. Both field
 * fonts are the 11-point system font, bold for labels and medium for help.
 */
#include "NativeLibrarySheetPalette.h"

#include "Fonts.h"
#include "SystemColors.h"

namespace NativeLibrarySheetPalette {

using SystemColors::whiteBlack;

SchemeColor backgroundColor() {
    return SystemColors::windowBackground();
}

SchemeColor panelColor() {
    return SystemColors::panel();
}

SchemeColor borderColor() {
    return whiteBlack(0.08, 0.08);
}

SchemeColor primaryTextColor() {
    return SystemColors::primaryText();
}

SchemeColor secondaryTextColor() {
    return whiteBlack(0.62, 0.58);
}

SchemeColor accentColor() {
    return SystemColors::infoTint();
}

QFont fieldLabelFont() {
    return Fonts::system(11, QFont::Bold);
}

QFont helpFont() {
    return Fonts::system(11, QFont::Medium);
}

SchemeColor rowBackgroundColor() {
    return whiteBlack(0.035, 0.025);
}

SchemeColor rowBorderColor() {
    return whiteBlack(0.07, 0.07);
}

// The fill and the border are both derived from the attention tint, at opacities 0.1 and 0.3, so
// the outline is drawn stronger than the fill.
SchemeColor failureFillColor() {
    return SystemColors::attentionTint().withOpacity(0.1);
}

SchemeColor failureBorderColor() {
    return SystemColors::attentionTint().withOpacity(0.3);
}

} // namespace NativeLibrarySheetPalette
