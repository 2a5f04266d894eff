#pragma once

#include "model/PackedText.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <vector>

namespace zered {

// Words as the dashboard counts them: pieces between single U+0020 characters. Only a
// user-perceived character that is exactly one space separates, so a space carrying a combining
// mark does not, and line feeds or tabs join the words around them.
qsizetype promptWordCount(const QString& text);
// The same count, read from the packed bytes where no character can glue onto a space.
qsizetype promptWordCount(const PackedText& text);

// Score of a typed intent, 0 to 55. The arithmetic order is part of the contract: stored scores
// computed elsewhere must compare bit for bit.
double inputPrecisionScore(const QString& intent);

// Score of a generated prompt, 76 to 94.62, with a small deterministic offset taken from its
// first 30 code points.
double outputPrecisionScore(const QString& prompt);

// Consecutive local calendar days with at least one timestamp, counted back from the newest day;
// 0 unless that newest day is today or yesterday (both taken from `now` in local time).
int currentStreak(const QList<QDateTime>& timestamps, const QDateTime& now);
// The same over instants in milliseconds since the epoch (what the store keeps cheaply at hand).
int currentStreak(std::vector<qint64> instantsMs, const QDateTime& now);

} // namespace zered
