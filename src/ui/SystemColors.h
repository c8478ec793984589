#pragma once

#include "SchemeColor.h"

// The system's named colours in both schemes.
namespace SystemColors {

SchemeColor green();
SchemeColor blue();
SchemeColor red();
SchemeColor orange();
SchemeColor gray();
SchemeColor label();
// Matches Appearance::secondaryLabel() in each scheme. The light one is darker than the
// desktop convention of 0.6 so that it reads at 4.5:1 on every light surface.
SchemeColor secondaryLabel();

} // namespace SystemColors
