// The prompt workflow's reply body is outside input: whatever it holds, reading it must end
// quickly with a definite answer.
#include "FuzzCheck.h"
#include "promptbar/PromptReplyHandler.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const zered::PromptReply reply = zered::PromptReplyHandler::interpret(body);
    using Kind = zered::PromptReply::Kind;
    // Questions come with at least one field; a final prompt is never empty.
    FUZZ_CHECK(reply.kind != Kind::Questions || !reply.elements.isEmpty());
    FUZZ_CHECK((reply.kind != Kind::JsonText && reply.kind != Kind::PlainText) ||
               !reply.text.isEmpty());
    return 0;
}
