#pragma once

#include <QDateTime>
#include <QString>

// The dashboard's date texts in the user's locale, calendar and time zone: a medium date (the
// locale's long date without the weekday, months abbreviated) and a short time.
namespace NativeDateFormat {

QString mediumDateTime(const QDateTime& date);
// As mediumDateTime, but a date on the day before, of or after `now` is named by a word.
QString relativeDateTime(const QDateTime& date, const QDateTime& now);

} // namespace NativeDateFormat
