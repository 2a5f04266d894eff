#pragma once

#include "dashboard/DashboardStatistics.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zered {

// The three chart sheets of the dashboard differ only in their series, colour, texts and how a
// value is written; this is everything about them that needs no window.
enum class DetailSheetKind { prompts, words, timeSaved };

namespace ChartLogic {

// Total over the days that have a prompt (not the calendar days of the period); 0 without any.
double averagePerDay(qint64 total, qsizetype buckets);
// printf's "%.1f" in the C locale, whatever the process locale says: "2.3", "0.0".
QString oneDecimal(double value);
// "0min", "59min", "1h", "1h 59min", "25h": the minutes truncated toward zero first.
QString shortDurationText(double minutes);
// Label of a value on the time-saved chart's axis: below 60 "30min", from 60 the short duration
// ("1h", "1h 30min"); a value that is not whole gets none.
std::optional<QString> timeSavedAxisLabel(double value);

// Figure 2 of a sheet: the average per day, as that sheet writes it.
QString averageFigure(DetailSheetKind kind, double average);
// The average line's label: "Average: 2.3" / "Moyenne: 2.3".
QString averageLabel(DetailSheetKind kind, double average, bool french);
// The bubble's value line for one bucket: "1 prompt", "2 prompts", "42 mots", "1h 15min".
QString bubbleValue(DetailSheetKind kind, qint64 count);
// The bubble's two lines: the day ("d MMM" in the system locale) and the value.
QStringList bubbleLines(DetailSheetKind kind, const ZeredDayCount& bucket,
                        const QString& locale = {});

// About `desired` round values from 0 up to at least `maxValue` (steps of 1, 2, 2.5 or 5 times
// a power of ten; whole steps for whole-number data).
QList<double> valueTicks(double maxValue, int desired = 4);

// A series laid out over time: each bucket spans its whole local day.
class ChartSeries
{
public:
    explicit ChartSeries(QList<ZeredDayCount> buckets);

    const QList<ZeredDayCount>& buckets() const { return buckets_; }
    bool isEmpty() const { return buckets_.isEmpty(); }
    qint64 dayStart(qsizetype index) const { return starts_[size_t(index)]; }
    qint64 dayEnd(qsizetype index) const { return ends_[size_t(index)]; }
    // The plotted dates: from the first day's start to the last day's end.
    qint64 domainStart() const;
    qint64 domainEnd() const;
    qint64 maxCount() const { return maxCount_; }

    // The bucket whose day's middle is nearest to the instant; on a tie the earlier one. None for
    // an empty series.
    std::optional<qsizetype> nearestDay(qint64 instantMs) const;

    // About `desired` day starts inside the domain at a round step (days, weeks, months, years).
    QList<qint64> dateTicks(int desired = 5) const;

private:
    QList<ZeredDayCount> buckets_;
    std::vector<qint64> starts_;
    std::vector<qint64> ends_;
    std::vector<qint64> middles_;
    qint64 maxCount_ = 0;
};

// The pointer's horizontal position over a plot of `width` pixels showing [domainStart,
// domainEnd] linearly; none outside the plot.
std::optional<qint64> dateAt(double x, double width, qint64 domainStart, qint64 domainEnd);

} // namespace ChartLogic

} // namespace zered
