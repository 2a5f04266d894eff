#pragma once

#include "backend/PromptHistoryItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

namespace zered {

// One bar of a per-day series: the first instant of a local calendar day and that day's count
// (prompts, words or minutes). The id is new at every computation.
struct ZeredDayCount
{
    QUuid id;
    QDateTime date;
    qint64 count = 0;
};

// The dashboard's figures, computed afresh from the history at every read (nothing cached).
namespace DashboardStatistics {

inline constexpr qint64 minutesPerPrompt = 3;

inline qint64 minutesSaved(qint64 promptCount)
{
    return promptCount * minutesPerPrompt;
}
// "57 min", "1h", "2h 57min": a space before "min" only below one hour; hours never become days.
QString timeSavedDisplay(qint64 minutes);

// The three series of one pass over the history: only days with a prompt, oldest first. Days
// start at the local start of day (QDate::startOfDay), which in a zone that skips midnight is
// the first instant that exists. Words are counted as the store counts them, so the words
// series adds up to PromptHistoryStore::totalWords().
struct DailySeries
{
    QList<ZeredDayCount> prompts;
    QList<ZeredDayCount> words;
    QList<ZeredDayCount> minutes;
};
DailySeries dailySeries(const QList<PromptHistoryItem>& history);

// Everything the page shows of one history, from that one pass; totalWords equals
// PromptHistoryStore::totalWords() of the same history.
struct Figures
{
    qint64 prompts = 0;
    qint64 totalWords = 0;
    DailySeries series;
};
Figures figures(const QList<PromptHistoryItem>& history);

} // namespace DashboardStatistics

} // namespace zered
