#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace zered {

// Writes one log line ("[Tag] message") to standard output, or to the sink a test installed.
// Lines are written exactly as given: no level, no timestamp.
void zlog(const QString& line);

using LogSink = std::function<void(const QString& line)>;

// Replaces the sink; an empty function restores standard output. Returns the previous sink.
LogSink setLogSink(LogSink sink);

// Collects every line written while it lives (tests).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return lines_; }
    bool contains(const QString& line) const { return lines_.contains(line); }
    int countStartingWith(const QString& prefix) const;
    void clear() { lines_.clear(); }

private:
    QStringList lines_;
    LogSink previous_;
};

} // namespace zered
