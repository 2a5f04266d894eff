// Streamed reply text: no crash, the remainder is always the unread tail of the text, and a
// consumer that takes objects one by one always makes progress.
#include "FuzzCheck.h"
#include "model/StreamingParserService.h"

using namespace zered;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString buffer = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    while (const auto next = StreamingParserService::extractFirstJSONObject(buffer)) {
        FUZZ_CHECK(next->remainder.size() < buffer.size());
        FUZZ_CHECK(buffer.endsWith(next->remainder));
        buffer = next->remainder;
    }
    return 0;
}
