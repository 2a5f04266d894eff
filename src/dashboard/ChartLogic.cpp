#include "dashboard/ChartLogic.h"

#include "design/ZeredStrings.h"
#include "platform/LocaleDates.h"

#include <charconv>
#include <cmath>

namespace zered::ChartLogic {

double averagePerDay(qint64 total, qsizetype buckets)
{
    return buckets > 0 ? double(total) / double(buckets) : 0.0;
}

QString oneDecimal(double value)
{
    // to_chars rounds as printf does in the C locale (ties of the exact binary value to even);
    // Qt's own formatting rounds halves up and the process locale may want a comma.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

QString shortDurationText(double minutes)
{
    const qint64 m = qint64(std::trunc(minutes));
    if (m < 60)
        return QString::number(m) + QStringLiteral("min");
    const qint64 hours = m / 60;
    const qint64 rest = m % 60;
    if (rest == 0)
        return QString::number(hours) + QLatin1Char('h');
    return QString::number(hours) + QStringLiteral("h ") + QString::number(rest) +
           QStringLiteral("min");
}

std::optional<QString> timeSavedAxisLabel(double value)
{
    if (!std::isfinite(value) || value != std::trunc(value))
        return std::nullopt;
    return shortDurationText(value);
}

QString averageFigure(DetailSheetKind kind, double average)
{
    switch (kind) {
    case DetailSheetKind::prompts:
        return oneDecimal(average);
    case DetailSheetKind::words:
        return QString::number(qint64(std::trunc(average)));
    case DetailSheetKind::timeSaved:
        break;
    }
    return shortDurationText(average);
}

QString averageLabel(DetailSheetKind kind, double average, bool french)
{
    return (french ? QStringLiteral("Moyenne: ") : QStringLiteral("Average: ")) +
           averageFigure(kind, average);
}

QString bubbleValue(DetailSheetKind kind, qint64 count)
{
    switch (kind) {
    case DetailSheetKind::prompts:
        return QString::number(count) +
               (count > 1 ? QStringLiteral(" prompts") : QStringLiteral(" prompt"));
    case DetailSheetKind::words:
        // French in either language, so in French number form.
        return ZeredStrings::countText(count, true, QStringLiteral("mot"), QStringLiteral("mots"));
    case DetailSheetKind::timeSaved:
        break;
    }
    return shortDurationText(double(count));
}

QStringList bubbleLines(DetailSheetKind kind, const ZeredDayCount& bucket, const QString& locale)
{
    return {LocaleDates::dayMonth(bucket.date, locale), bubbleValue(kind, bucket.count)};
}

QList<double> valueTicks(double maxValue, int desired)
{
    const double top = std::max(maxValue, 1.0);
    const double raw = top / std::max(desired, 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * magnitude;
    for (const double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        const double candidate = factor * magnitude;
        // Counts are whole: a step below one, or 2.5 under ten, would label values no day has.
        if (candidate < 1.0 || candidate != std::trunc(candidate))
            continue;
        if (candidate >= raw) {
            step = candidate;
            break;
        }
    }
    QList<double> ticks;
    for (int i = 0;; ++i) {
        ticks.append(i * step);
        if (i * step >= top)
            break;
    }
    return ticks;
}

ChartSeries::ChartSeries(QList<ZeredDayCount> buckets)
    : buckets_(std::move(buckets))
{
    starts_.reserve(size_t(buckets_.size()));
    ends_.reserve(size_t(buckets_.size()));
    middles_.reserve(size_t(buckets_.size()));
    for (const ZeredDayCount& bucket : buckets_) {
        const qint64 start = bucket.date.toMSecsSinceEpoch();
        // A day's length follows the zone's rules (23 or 25 hours across a clock change).
        const qint64 end = bucket.date.toLocalTime()
                               .date()
                               .addDays(1)
                               .startOfDay(Qt::LocalTime)
                               .toMSecsSinceEpoch();
        starts_.push_back(start);
        ends_.push_back(end);
        middles_.push_back(start + (end - start) / 2);
        maxCount_ = std::max(maxCount_, bucket.count);
    }
}

qint64 ChartSeries::domainStart() const
{
    return starts_.empty() ? 0 : starts_.front();
}

qint64 ChartSeries::domainEnd() const
{
    return ends_.empty() ? 0 : ends_.back();
}

std::optional<qsizetype> ChartSeries::nearestDay(qint64 instantMs) const
{
    // A bar covers its whole day, so the distance is taken from the day's middle: the pointer
    // over either half of a bar selects that bar.
    std::optional<qsizetype> best;
    qint64 bestDistance = 0;
    for (size_t i = 0; i < middles_.size(); ++i) {
        const qint64 distance = std::llabs(middles_[i] - instantMs);
        if (!best || distance < bestDistance) {
            best = qsizetype(i);
            bestDistance = distance;
        }
    }
    return best;
}

QList<qint64> ChartSeries::dateTicks(int desired) const
{
    QList<qint64> ticks;
    if (isEmpty())
        return ticks;
    const QDate first = buckets_.front().date.toLocalTime().date();
    const QDate last = buckets_.back().date.toLocalTime().date();
    const qint64 days = first.daysTo(last) + 1;
    const auto dayStart = [](const QDate& date) {
        return date.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
    };

    for (const int step : {1, 2, 3, 7, 14}) {
        if ((days + step - 1) / step <= desired) {
            for (QDate d = first; d <= last; d = d.addDays(step))
                ticks.append(dayStart(d));
            return ticks;
        }
    }
    // Longer spans tick on the first day of a month (or of a year), the way calendars are read.
    const qint64 months = (last.year() - first.year()) * 12 + last.month() - first.month() + 1;
    for (const int step : {1, 2, 3, 6, 12, 24, 60, 120, 240}) {
        if ((months + step - 1) / step > desired)
            continue;
        QDate d(first.year(), first.month(), 1);
        if (d < first)
            d = d.addMonths(1);
        // Align to the step (quarters on January, April...; years on January).
        while (((d.year() * 12 + d.month() - 1) % step) != 0)
            d = d.addMonths(1);
        for (; d <= last; d = d.addMonths(step))
            ticks.append(dayStart(d));
        return ticks;
    }
    return ticks;
}

std::optional<qint64> dateAt(double x, double width, qint64 domainStart, qint64 domainEnd)
{
    if (width <= 0 || x < 0 || x > width || domainEnd <= domainStart)
        return std::nullopt;
    return domainStart + qint64(std::llround(x / width * double(domainEnd - domainStart)));
}

} // namespace zered::ChartLogic
