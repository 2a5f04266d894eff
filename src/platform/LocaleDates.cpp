#include "platform/LocaleDates.h"
#include "platform/Workers.h"

#include <QLocale>
#include <QMutex>
#include <QSet>
#include <QThreadPool>

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/ureldatefmt.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zered::LocaleDates {

namespace {

// ICU is told nothing about time zones: every instant is first turned into its local wall-clock
// fields by Qt (which decides what "local" means everywhere else in the app) and then handled as
// if it were UTC. So a day label never disagrees with the day a bar or a bucket stands for.
const UChar utcId[] = u"UTC";
constexpr int32_t utcIdLength = 3;

UDate wallClock(const QDateTime& when)
{
    const QDateTime local = when.toLocalTime();
    return UDate(QDateTime(local.date(), local.time(), Qt::UTC).toMSecsSinceEpoch());
}

QByteArray localeId(const QString& locale)
{
    const QString name = locale.isEmpty() ? QLocale::system().name() : locale;
    // A session with LANG=C names the "C" locale, which ICU knows only as its root data: plural
    // rules fall away there ("1 days ago"). ICU's own name for that locale is en_US_POSIX.
    if (name == u"C" || name == u"POSIX")
        return QByteArrayLiteral("en_US_POSIX");
    return name.toUtf8();
}

QString fromIcu(const UChar* buffer, int32_t length)
{
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

struct DateFormatDeleter
{
    void operator()(UDateFormat* format) const { udat_close(format); }
};
struct RelativeFormatDeleter
{
    void operator()(URelativeDateTimeFormatter* format) const { ureldatefmt_close(format); }
};
struct CalendarDeleter
{
    void operator()(UCalendar* calendar) const { ucal_close(calendar); }
};
using DateFormat = std::unique_ptr<UDateFormat, DateFormatDeleter>;

// Opening a formatter costs far more than formatting: the views format on every paint, so the
// formatters are kept per locale (the GUI thread is their only user).
UDateFormat* longDateFormat(const QByteArray& locale)
{
    static std::map<QByteArray, DateFormat> cache;
    auto it = cache.find(locale);
    if (it == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        UDateFormat* format = udat_open(UDAT_NONE, UDAT_LONG, locale.constData(), utcId,
                                        utcIdLength, nullptr, 0, &status);
        if (U_FAILURE(status))
            format = nullptr;
        it = cache.emplace(locale, DateFormat(format)).first;
    }
    return it->second.get();
}

// The skeletons the views write dates with (which fields, not their order or punctuation).
constexpr std::u16string_view abbreviatedSkeleton = u"yMMMd";
constexpr std::u16string_view dayMonthSkeleton = u"dMMM";

using SkeletonKey = std::pair<QByteArray, std::u16string>;

// The locale's best pattern for a skeleton, none when ICU finds none. Finding it builds a
// pattern generator for the locale, several milliseconds the first time: prepare() finds the
// views' patterns on a worker and leaves them here.
std::optional<std::u16string> bestPattern(const QByteArray& locale, std::u16string_view skeleton)
{
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator* generator = udatpg_open(locale.constData(), &status);
    std::array<UChar, 64> pattern{};
    const int32_t length =
        udatpg_getBestPattern(generator, skeleton.data(), int32_t(skeleton.size()), pattern.data(),
                              int32_t(pattern.size()), &status);
    udatpg_close(generator);
    if (U_FAILURE(status))
        return std::nullopt;
    return std::u16string(pattern.data(), size_t(length));
}

struct FoundPatterns
{
    QMutex mutex;
    std::map<SkeletonKey, std::optional<std::u16string>> patterns;
};

FoundPatterns& foundPatterns()
{
    static FoundPatterns found;
    return found;
}

// A formatter with the locale's best pattern for a skeleton.
UDateFormat* skeletonFormat(const QByteArray& locale, std::u16string_view skeleton)
{
    static std::map<SkeletonKey, DateFormat> cache;
    const SkeletonKey key(locale, std::u16string(skeleton));
    auto it = cache.find(key);
    if (it == cache.end()) {
        std::optional<std::optional<std::u16string>> found;
        {
            QMutexLocker lock(&foundPatterns().mutex);
            if (const auto f = foundPatterns().patterns.find(key);
                f != foundPatterns().patterns.end())
                found = f->second;
        }
        const std::optional<std::u16string> pattern =
            found ? *found : bestPattern(locale, skeleton);
        UDateFormat* format = nullptr;
        if (pattern) {
            UErrorCode status = U_ZERO_ERROR;
            format = udat_open(UDAT_PATTERN, UDAT_PATTERN, locale.constData(), utcId, utcIdLength,
                               pattern->data(), int32_t(pattern->size()), &status);
            if (U_FAILURE(status))
                format = nullptr;
        }
        it = cache.emplace(key, DateFormat(format)).first;
    }
    return it->second.get();
}

URelativeDateTimeFormatter* relativeFormat(const QByteArray& locale)
{
    static std::map<QByteArray, std::unique_ptr<URelativeDateTimeFormatter, RelativeFormatDeleter>>
        cache;
    auto it = cache.find(locale);
    if (it == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        URelativeDateTimeFormatter* format = ureldatefmt_open(
            locale.constData(), nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, &status);
        if (U_FAILURE(status))
            format = nullptr;
        it = cache.emplace(locale, format).first;
    }
    return it->second.get();
}

QString formatDate(UDateFormat* format, UDate date)
{
    if (!format)
        return {};
    std::array<UChar, 128> buffer{};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        udat_format(format, date, buffer.data(), int32_t(buffer.size()), nullptr, &status);
    return U_SUCCESS(status) ? fromIcu(buffer.data(), length) : QString();
}

} // namespace

QString longDate(const QDateTime& when, const QString& locale)
{
    return formatDate(longDateFormat(localeId(locale)), wallClock(when));
}

QString abbreviatedDate(const QDateTime& when, const QString& locale)
{
    return formatDate(skeletonFormat(localeId(locale), abbreviatedSkeleton), wallClock(when));
}

QString dayMonth(const QDateTime& when, const QString& locale)
{
    return formatDate(skeletonFormat(localeId(locale), dayMonthSkeleton), wallClock(when));
}

QString shortRelative(const QDateTime& when, const QDateTime& now, const QString& locale)
{
    const QByteArray id = localeId(locale);
    URelativeDateTimeFormatter* format = relativeFormat(id);
    if (!format)
        return {};

    // Calendar differences counted from `now` towards `when`, the largest unit first, each taken
    // out before the next: 26 hours are 1 day, 9 days are 1 week.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCalendar, CalendarDeleter> calendar(
        ucal_open(utcId, utcIdLength, id.constData(), UCAL_GREGORIAN, &status));
    if (U_FAILURE(status))
        return {};
    ucal_setMillis(calendar.get(), wallClock(now), &status);
    // A time is never ahead of now: an entry stamped by a clock a moment ahead of this one (or
    // in the same millisecond) reads as just made, not "in 0 sec.".
    const UDate target = wallClock(std::min(when, now));
    struct Unit
    {
        UCalendarDateFields field;
        URelativeDateTimeUnit unit;
    };
    static constexpr std::array<Unit, 7> units{{
        {UCAL_YEAR, UDAT_REL_UNIT_YEAR},
        {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
        {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK},
        {UCAL_DATE, UDAT_REL_UNIT_DAY},
        {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},
        {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
        {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
    }};
    // No difference at all is counted in the past: ICU writes a positive zero as the future.
    double amount = -0.0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Unit& u : units) {
        const int32_t difference =
            ucal_getFieldDifference(calendar.get(), target, u.field, &status);
        if (U_FAILURE(status))
            return {};
        if (difference != 0) {
            amount = difference;
            unit = u.unit;
            break;
        }
    }
    std::array<UChar, 128> buffer{};
    const int32_t length = ureldatefmt_formatNumeric(format, amount, unit, buffer.data(),
                                                     int32_t(buffer.size()), &status);
    return U_SUCCESS(status) ? fromIcu(buffer.data(), length) : QString();
}

void prepare(const QString& locale)
{
    static QSet<QByteArray> prepared; // the GUI thread's
    const QByteArray id = localeId(locale);
    if (prepared.contains(id))
        return;
    prepared.insert(id);
    // ICU keeps what a formatter reads in caches of its own, shared by every thread: the
    // formatters opened and closed here leave their data there for the ones the views open.
    Workers::pool()->start([id] {
        UErrorCode status = U_ZERO_ERROR;
        ureldatefmt_close(ureldatefmt_open(id.constData(), nullptr, UDAT_STYLE_SHORT,
                                           UDISPCTX_CAPITALIZATION_NONE, &status));
        status = U_ZERO_ERROR;
        udat_close(udat_open(UDAT_NONE, UDAT_LONG, id.constData(), utcId, utcIdLength, nullptr, 0,
                             &status));
        status = U_ZERO_ERROR;
        ucal_close(ucal_open(utcId, utcIdLength, id.constData(), UCAL_GREGORIAN, &status));
        for (const std::u16string_view skeleton : {abbreviatedSkeleton, dayMonthSkeleton}) {
            std::optional<std::u16string> pattern = bestPattern(id, skeleton);
            QMutexLocker lock(&foundPatterns().mutex);
            foundPatterns().patterns.emplace(SkeletonKey(id, std::u16string(skeleton)),
                                             std::move(pattern));
        }
    });
}

} // namespace zered::LocaleDates
