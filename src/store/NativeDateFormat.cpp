/*
 * Formats dashboard dates from locale patterns built once per process. patterns() derives a medium
 * date pattern from the locale's long date and keeps the short time pattern. mediumDateTime joins
 * the two, and relativeDateTime swaps the date part for a word when the date lies one day before,
 * on, or one day after the current day.
 */
#include "NativeDateFormat.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

struct Patterns {
    // A default-constructed QLocale, taken on first use, so later changes of the default locale do
    // not reach these patterns.
    QLocale locale;
    QString date;
    QString time;
};

// Made once on first use, like the shared formatters they stand for.
const Patterns& patterns() {
    static const Patterns shared = [] {
        Patterns made;
        made.date = made.locale.dateFormat(QLocale::LongFormat);
        // Removes the weekday and any comma, period and spaces after it, then shortens the month:
        // "dddd, MMMM d, yyyy" becomes "MMM d, yyyy".
        made.date.remove(QRegularExpression(QStringLiteral("dddd[,.]?\\s*")));
        made.date.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
        // A weekday at the end leaves a trailing space, for example "d MMMM yyyy dddd" becomes "d
        // MMMM yyyy ", so the pattern is trimmed.
        made.date = made.date.trimmed();
        made.time = made.locale.timeFormat(QLocale::ShortFormat);
        return made;
    }();
    return shared;
}

QString relativeDayName(qint64 days) {
    if (days == -1)
        return QCoreApplication::translate("NativeDateFormat", "Yesterday");
    if (days == 0)
        return QCoreApplication::translate("NativeDateFormat", "Today");
    if (days == 1)
        return QCoreApplication::translate("NativeDateFormat", "Tomorrow");
    // An empty result tells relativeDateTime to fall back to the full medium date.
    return {};
}

} // namespace

namespace NativeDateFormat {

QString mediumDateTime(const QDateTime& date) {
    const Patterns& shared = patterns();
    return shared.locale.toString(date, shared.date + QLatin1Char(' ') + shared.time);
}

QString relativeDateTime(const QDateTime& date, const QDateTime& now) {
    const Patterns& shared = patterns();
    // `now` is moved into the date's own zone, so days are counted on that zone's calendar; a date
    // at 23:30 on Monday seen at 01:00 on Tuesday gives -1, which names "Yesterday".
    const qint64 days = now.toTimeZone(date.timeZone()).date().daysTo(date.date());
    const QString day = relativeDayName(days);
    if (day.isEmpty())
        return mediumDateTime(date);
    return day + QLatin1Char(' ') + shared.locale.toString(date.time(), shared.time);
}

} // namespace NativeDateFormat
