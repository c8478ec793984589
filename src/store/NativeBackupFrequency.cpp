/*
 * Maps each backup frequency to its stored raw string, its display title and its interval in
 * seconds; fromRawValue and from go the other way when saved values are read back.
 */
#include "NativeBackupFrequency.h"

namespace NativeBackupFrequencies {

QList<NativeBackupFrequency> allCases() {
    return {NativeBackupFrequency::daily, NativeBackupFrequency::weekly, NativeBackupFrequency::monthly};
}

// Daily has no return inside the switch and reaches the return after it, so any enum value outside
// the three cases also gives "daily"; title and intervalSeconds work the same way.
QString rawValue(NativeBackupFrequency frequency) {
    switch (frequency) {
    case NativeBackupFrequency::daily:
        break;
    case NativeBackupFrequency::weekly:
        return QStringLiteral("weekly");
    case NativeBackupFrequency::monthly:
        return QStringLiteral("monthly");
    }
    return QStringLiteral("daily");
}

std::optional<NativeBackupFrequency> fromRawValue(const QString& rawValue) {
    // The search compares against rawValue, so spellings are defined only once, in the forward
    // mapping.
    for (const NativeBackupFrequency frequency : allCases()) {
        if (NativeBackupFrequencies::rawValue(frequency) == rawValue)
            return frequency;
    }
    return std::nullopt;
}

QString title(NativeBackupFrequency frequency) {
    switch (frequency) {
    case NativeBackupFrequency::daily:
        break;
    case NativeBackupFrequency::weekly:
        return QStringLiteral("Weekly");
    case NativeBackupFrequency::monthly:
        return QStringLiteral("Monthly");
    }
    return QStringLiteral("Daily");
}

qint64 intervalSeconds(NativeBackupFrequency frequency) {
    switch (frequency) {
    case NativeBackupFrequency::daily:
        break;
    case NativeBackupFrequency::weekly:
        return weeklySeconds;
    case NativeBackupFrequency::monthly:
        return monthlySeconds;
    }
    return dailySeconds;
}

NativeBackupFrequency from(qint64 intervalSeconds) {
    // Both 30-day and 31-day intervals read as monthly, so 2678400 gives monthly and
    // intervalSeconds(monthly) then gives 2592000, not the value that was read.
    if (intervalSeconds == monthlySeconds || intervalSeconds == thirtyOneDaySeconds)
        return NativeBackupFrequency::monthly;
    if (intervalSeconds == weeklySeconds)
        return NativeBackupFrequency::weekly;
    return NativeBackupFrequency::daily;
}

} // namespace NativeBackupFrequencies
