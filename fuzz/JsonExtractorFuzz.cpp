// Streamed reply text: no crash, the remainder is always the unread tail of the text, and a
// consumer that takes objects one by one always makes progress. Read as lines, the pending text
// that resumes its scan takes exactly what a fresh search after each line would.
#include "FuzzCheck.h"
#include "model/StreamingParserService.h"

using namespace zered;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QString buffer = input;
    while (const auto next = StreamingParserService::extractFirstJSONObject(buffer)) {
        FUZZ_CHECK(next->remainder.size() < buffer.size());
        FUZZ_CHECK(buffer.endsWith(next->remainder));
        buffer = next->remainder;
    }

    QString fresh;
    PendingJsonText pending;
    for (const QString& line : input.split(QLatin1Char('\n'))) {
        fresh += line;
        pending.append(line);
        while (const auto next = StreamingParserService::extractFirstJSONObject(fresh)) {
            const auto taken = pending.takeObject();
            FUZZ_CHECK(taken && *taken == next->object);
            fresh = next->remainder;
        }
        FUZZ_CHECK(!pending.takeObject());
        FUZZ_CHECK(pending.text() == fresh);
    }
    return 0;
}
