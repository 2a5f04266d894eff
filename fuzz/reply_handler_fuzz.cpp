// The prompt workflow's reply body is outside input: whatever it holds, reading it must end
// quickly with a definite answer.
#include "promptbar/PromptReplyHandler.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    const zered::PromptReply reply = zered::PromptReplyHandler::interpret(body);
    if (reply.kind == zered::PromptReply::Kind::Questions && reply.elements.isEmpty())
        __builtin_trap();
    return 0;
}
