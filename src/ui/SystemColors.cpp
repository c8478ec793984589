/*
 * Returns each named colour as a SchemeColor built from a pair of values, one per scheme. label
 * pairs white (1, 1, 1) with black (0, 0, 0), both at alpha 0.85.
 */
#include "SystemColors.h"

namespace SystemColors {

SchemeColor green() {
    return {QColor(50, 215, 75), QColor(40, 205, 65)};
}

SchemeColor blue() {
    return {QColor(10, 132, 255), QColor(0, 122, 255)};
}

SchemeColor red() {
    return {QColor(255, 69, 58), QColor(255, 59, 48)};
}

SchemeColor orange() {
    return {QColor(255, 159, 10), QColor(255, 149, 0)};
}

SchemeColor gray() {
    return {QColor(152, 152, 157), QColor(142, 142, 147)};
}

SchemeColor label() {
    return {SchemeColor::srgb(1, 1, 1, 0.85), SchemeColor::srgb(0, 0, 0, 0.85)};
}

SchemeColor secondaryLabel() {
    return {SchemeColor::srgb(0.92, 0.92, 0.96, 0.6), SchemeColor::srgb(0.24, 0.24, 0.26, 0.76)};
}

} // namespace SystemColors
