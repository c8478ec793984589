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
// Matches Appearance::secondaryLabel() in each scheme.
SchemeColor secondaryLabel();

} // namespace SystemColors
