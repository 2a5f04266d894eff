// The "analyze-document" function's reply and the dropped file's name are outside input: reading
// them must end quickly with a context the reveal can show.
#include "FuzzCheck.h"
#include "onboarding/ExtractedContext.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zered;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString fileName = QString::fromUtf8(input.left(200));
    const AnalysisReading reading = OnboardingRequests::readAnalysisReply(input, fileName);
    // A result that could not be read gives the fallback, and only that.
    FUZZ_CHECK(!reading.error || reading.context == OnboardingRequests::fallbackContext(fileName));
    const QStringList lines = OnboardingRequests::revealLines(reading.context);
    FUZZ_CHECK(!lines.isEmpty() && lines.first().startsWith(QStringLiteral("Detected: ")));
    FUZZ_CHECK(lines.size() <= 5);
    return 0;
}
