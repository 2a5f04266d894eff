#include "platform/Log.h"

#include <QStringList>
#include <cstdio>

namespace zered {

namespace {
LogSink& currentSink()
{
    static LogSink sink;
    return sink;
}
} // namespace

void zlog(const QString& line)
{
    if (const auto& sink = currentSink()) {
        sink(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

LogSink setLogSink(LogSink sink)
{
    LogSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

LogCapture::LogCapture()
{
    previous_ = setLogSink([this](const QString& line) { lines_.append(line); });
}

LogCapture::~LogCapture()
{
    setLogSink(std::move(previous_));
}

int LogCapture::countStartingWith(const QString& prefix) const
{
    int n = 0;
    for (const auto& l : lines_)
        if (l.startsWith(prefix))
            ++n;
    return n;
}

} // namespace zered
