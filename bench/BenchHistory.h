#pragma once

#include "backend/PromptHistoryItem.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

// A long prompt history for the benchmarks: prompts of about 60 words, one every 20 minutes
// going back from now, newest first, in UTC as the store keeps them.
inline QList<zered::PromptHistoryItem> benchHistory(int count)
{
    const QString prompt = QStringLiteral(
        "Context: launch plan for the new pricing page.\n- Goal: explain three tiers "
        "to existing customers, tone: friendly and clear, output: one email of "
        "about 200 words with a subject line, a short intro, the tiers with their "
        "prices and a call to action to book a demo with the sales team this week.");
    QList<zered::PromptHistoryItem> items;
    items.reserve(count);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < count; ++i) {
        zered::PromptHistoryItem item;
        item.id = QUuid::createUuid();
        item.generatedPrompt = prompt;
        item.timestamp = now.addSecs(-qint64(i) * 20 * 60);
        items.append(item);
    }
    return items;
}
