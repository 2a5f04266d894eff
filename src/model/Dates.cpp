#include "model/Dates.h"

#include <QRegularExpression>
#include <cmath>

namespace zered::Dates {

namespace {
const QDateTime& referenceDate()
{
    static const QDateTime ref(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return ref;
}

int number(QStringView s)
{
    int v = 0;
    for (QChar c : s)
        v = v * 10 + (c.unicode() - '0');
    return v;
}
} // namespace

std::optional<QDateTime> parseBackend(const QString& text)
{
    // ASCII digits only: a backend timestamp never holds other digits.
    static const QRegularExpression re(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})[Tt ]([0-9]{2}):([0-9]{2}):([0-9]{2})"
                       "(?:\\.([0-9]{1,9}))?"
                       "(?:([Zz])|([+-])([0-9]{2})(?::?([0-9]{2}))?)?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;

    const QDate date(number(m.capturedView(1)), number(m.capturedView(2)),
                     number(m.capturedView(3)));
    int ms = 0;
    if (m.hasCaptured(7)) {
        QString frac = m.captured(7).left(3);
        while (frac.size() < 3)
            frac.append(QLatin1Char('0'));
        ms = number(frac);
    }
    const int hour = number(m.capturedView(4));
    const int minute = number(m.capturedView(5));
    const int second = number(m.capturedView(6));
    const QTime time(hour, minute, second, ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    int offsetSeconds = 0;
    if (m.hasCaptured(9)) {
        const int hours = number(m.capturedView(10));
        const int minutes = m.hasCaptured(11) ? number(m.capturedView(11)) : 0;
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds =
            (hours * 3600 + minutes * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    QDateTime utc(date, time, Qt::UTC);
    utc = utc.addSecs(-offsetSeconds);
    // Only four-digit years can be written back in the same form.
    if (utc.date().year() < 1 || utc.date().year() > 9999)
        return std::nullopt;
    return utc;
}

QString formatBackend(const QDateTime& when)
{
    return when.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QString formatIsoSeconds(const QDateTime& when)
{
    return when.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QDateTime fromReferenceSeconds(double seconds)
{
    return referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
}

double toReferenceSeconds(const QDateTime& when)
{
    return double(referenceDate().msecsTo(when)) / 1000.0;
}

QJsonValue encode(const QDateTime& when, DateCoding coding)
{
    switch (coding) {
    case DateCoding::Backend:
        return formatBackend(when);
    case DateCoding::IsoSeconds:
        return formatIsoSeconds(when);
    case DateCoding::ReferenceSeconds:
        return toReferenceSeconds(when);
    }
    return formatBackend(when);
}

std::optional<QDateTime> decode(const QJsonValue& value, DateCoding coding)
{
    if (coding == DateCoding::ReferenceSeconds) {
        if (!value.isDouble())
            return std::nullopt;
        // About ±3 million years: past that the millisecond count of a QDateTime overflows.
        const double seconds = value.toDouble();
        if (!std::isfinite(seconds) || std::fabs(seconds) > 1e14)
            return std::nullopt;
        return fromReferenceSeconds(seconds);
    }
    if (!value.isString())
        return std::nullopt;
    return parseBackend(value.toString());
}

} // namespace zered::Dates
