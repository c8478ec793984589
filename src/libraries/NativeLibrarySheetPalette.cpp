#include "NativeLibrarySheetPalette.h"

#include "Fonts.h"

namespace NativeLibrarySheetPalette {

namespace {

QColor white(qreal opacity = 1.0) {
    return SchemeColor::srgb(1, 1, 1, opacity);
}

QColor black(qreal opacity) {
    return SchemeColor::srgb(0, 0, 0, opacity);
}

QColor failureOrange(qreal opacity) {
    return SchemeColor::srgb(1.00, 0.63, 0.18, opacity);
}

} // namespace

SchemeColor backgroundColor() {
    return {SchemeColor::srgb(0.02, 0.05, 0.07), SchemeColor::srgb(0.95, 0.97, 0.98)};
}

SchemeColor panelColor() {
    return {SchemeColor::srgb(0.07, 0.10, 0.12), white()};
}

SchemeColor borderColor() {
    return {white(0.08), black(0.08)};
}

SchemeColor primaryTextColor() {
    return {white(), SchemeColor::srgb(0.08, 0.10, 0.12)};
}

SchemeColor secondaryTextColor() {
    return {white(0.62), black(0.58)};
}

SchemeColor accentColor() {
    return SchemeColor(SchemeColor::srgb(0.20, 0.56, 1.00));
}

QFont fieldLabelFont() {
    return Fonts::system(11, QFont::Bold);
}

QFont helpFont() {
    return Fonts::system(11, QFont::Medium);
}

SchemeColor rowBackgroundColor() {
    return {white(0.035), black(0.025)};
}

SchemeColor rowBorderColor() {
    return {white(0.07), black(0.07)};
}

SchemeColor failureFillColor() {
    return SchemeColor(failureOrange(0.1));
}

SchemeColor failureBorderColor() {
    return SchemeColor(failureOrange(0.3));
}

} // namespace NativeLibrarySheetPalette
