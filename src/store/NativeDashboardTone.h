#pragma once

#include <QColor>
#include <QMetaType>
#include <QString>

// The tone of every banner, badge and summary card of the native dashboard and library sheets.
enum class NativeDashboardTone { success, info, attention, critical, neutral };

namespace NativeDashboardTones {

QColor labelColor(NativeDashboardTone tone);
// The label colour at opacity 0.14.
QColor backgroundColor(NativeDashboardTone tone);
// The label colour at opacity 0.34.
QColor borderColor(NativeDashboardTone tone);
// The case name, written into banner log lines.
QString logName(NativeDashboardTone tone);

} // namespace NativeDashboardTones

Q_DECLARE_METATYPE(NativeDashboardTone)
