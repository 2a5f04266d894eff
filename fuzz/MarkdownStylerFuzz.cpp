// Note lines for the inline styler: no crash, runs never empty, their text the line's with only
// asterisks taken out, and on short lines the same runs as the two patterns it follows read them.
#include "FuzzCheck.h"
#include "conversation/MarkdownText.h"
#include "support/RegexInlineStyler.h"

using namespace zered;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<StyledRun> runs = styledText(text);

    QString joined;
    for (const StyledRun& run : runs) {
        FUZZ_CHECK(!run.text.isEmpty());
        joined += run.text;
    }
    FUZZ_CHECK(joined.size() <= text.size());
    QString withoutMarkers = text;
    withoutMarkers.remove(QLatin1Char('*'));
    QString joinedWithoutMarkers = joined;
    joinedWithoutMarkers.remove(QLatin1Char('*'));
    FUZZ_CHECK(joinedWithoutMarkers == withoutMarkers);

    // The patterns are looked for again after every run: quadratic, so only on short lines.
    if (text.size() <= 2048)
        FUZZ_CHECK(runs == regexStyledText(text));
    return 0;
}
