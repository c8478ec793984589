#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// The schedule choice of the add and edit sheets, saved as an interval in seconds.
enum class NativeBackupFrequency { daily, weekly, monthly };

namespace NativeBackupFrequencies {

QList<NativeBackupFrequency> allCases();
// "daily", "weekly", "monthly"; also the id.
QString rawValue(NativeBackupFrequency frequency);
// Exactly one of the raw values (case-sensitive), else none.
std::optional<NativeBackupFrequency> fromRawValue(const QString& rawValue);
// "Daily", "Weekly", "Monthly".
QString title(NativeBackupFrequency frequency);
// 86400, 604800, 2592000.
qint64 intervalSeconds(NativeBackupFrequency frequency);
// 2592000 and 2678400 read back as monthly, 604800 as weekly, anything else as daily.
NativeBackupFrequency from(qint64 intervalSeconds);

constexpr qint64 dailySeconds = 86400;
constexpr qint64 weeklySeconds = 604800;
constexpr qint64 monthlySeconds = 2592000;
constexpr qint64 thirtyOneDaySeconds = 2678400;

} // namespace NativeBackupFrequencies

Q_DECLARE_METATYPE(NativeBackupFrequency)
