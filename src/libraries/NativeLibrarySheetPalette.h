#pragma once

#include "SchemeColor.h"

#include <QFont>

// The colours and fonts of the add and edit sheets and their rows, per colour scheme.
namespace NativeLibrarySheetPalette {

SchemeColor backgroundColor();
SchemeColor panelColor();
SchemeColor borderColor();
SchemeColor primaryTextColor();
SchemeColor secondaryTextColor();
// The fixed blue of the edit sheet's name line, the envelope and the details disclosure.
SchemeColor accentColor();
QFont fieldLabelFont();
QFont helpFont();

// A discovered library's row.
SchemeColor rowBackgroundColor();
SchemeColor rowBorderColor();

// The discovery failure box: orange tint and outline.
SchemeColor failureFillColor();
SchemeColor failureBorderColor();

} // namespace NativeLibrarySheetPalette
