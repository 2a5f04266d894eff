#pragma once

#include <QDateTime>
#include <QString>

namespace zered {

// Dates as the user's system locale writes them (through ICU), in the local time zone. Each
// function takes an ICU locale id ("fr_FR", "en_US"); an empty one means the system locale
// (QLocale::system()), which follows LANG / LC_ALL, not the app's language setting.
namespace LocaleDates {

// The locale's long date without the time: "January 5, 2026", "5 janvier 2026".
QString longDate(const QDateTime& when, const QString& locale = {});
// The locale's date with the month abbreviated, without the time: "Jan 5, 2026",
// "5 janv. 2026", "5. Jan. 2026".
QString abbreviatedDate(const QDateTime& when, const QString& locale = {});
// Day number and abbreviated month in the locale's order: "Jan 5", "5 Jan", "5 janv.".
QString dayMonth(const QDateTime& when, const QString& locale = {});
// How long ago `when` is from `now`, in the largest calendar unit that is not zero (years,
// months, weeks, days, hours, minutes, seconds), abbreviated: "2 hr. ago", "il y a 3 j",
// "0 sec. ago". A `when` after `now` reads as `now`.
QString shortRelative(const QDateTime& when, const QDateTime& now, const QString& locale = {});

// Loads ICU's data for the locale's formats on a worker (once per locale), so that the first
// screen that writes a date does not: opening the first relative-date formatter of a process
// reads and builds several milliseconds of locale data.
void prepare(const QString& locale = {});

} // namespace LocaleDates

} // namespace zered
