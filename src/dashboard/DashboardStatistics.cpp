#include "dashboard/DashboardStatistics.h"

#include "backend/PromptPrecision.h"

#include <algorithm>
#include <map>

namespace zered::DashboardStatistics {

QString timeSavedDisplay(qint64 minutes)
{
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" min");
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (rest == 0)
        return QString::number(hours) + QLatin1Char('h');
    return QString::number(hours) + QStringLiteral("h ") + QString::number(rest) +
           QStringLiteral("min");
}

DailySeries dailySeries(const QList<PromptHistoryItem>& history)
{
    struct Day
    {
        QDateTime start;
        qint64 prompts = 0;
        qint64 words = 0;
    };
    // Keyed by the day's first instant, so the map comes out oldest first.
    std::map<qint64, Day> days;

    // The history comes newest first, so neighbours mostly share a day: the local day of an
    // item (a time-zone conversion, the costly part) is looked up only when it leaves the span
    // of the previous one.
    qint64 spanStart = 0;
    qint64 spanEnd = 0;
    Day* current = nullptr;
    for (const PromptHistoryItem& item : history) {
        const qint64 instant = item.timestamp.toMSecsSinceEpoch();
        if (!current || instant < spanStart || instant >= spanEnd) {
            const QDate date = item.timestamp.toLocalTime().date();
            const QDateTime start = date.startOfDay(Qt::LocalTime);
            spanStart = start.toMSecsSinceEpoch();
            spanEnd = date.addDays(1).startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
            Day& day = days[spanStart];
            if (!day.start.isValid())
                day.start = start;
            current = &day;
        }
        ++current->prompts;
        current->words += promptWordCount(item.generatedPrompt);
    }

    DailySeries series;
    series.prompts.reserve(qsizetype(days.size()));
    series.words.reserve(qsizetype(days.size()));
    series.minutes.reserve(qsizetype(days.size()));
    for (const auto& [instant, day] : days) {
        series.prompts.append({QUuid::createUuid(), day.start, day.prompts});
        series.words.append({QUuid::createUuid(), day.start, day.words});
        series.minutes.append({QUuid::createUuid(), day.start, minutesSaved(day.prompts)});
    }
    return series;
}

Figures figures(const QList<PromptHistoryItem>& history)
{
    Figures out;
    out.prompts = history.size();
    out.series = dailySeries(history);
    for (const ZeredDayCount& day : std::as_const(out.series.words))
        out.totalWords += day.count;
    return out;
}

} // namespace zered::DashboardStatistics
