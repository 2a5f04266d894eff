// Multipart bodies of uploads and of the prompt webhook: whatever they hold, the parts read are
// pieces of the body. (JSON bodies go through the REST and realtime targets.)
//   input: the Content-Type's boundary on the first line, the body after it
#include "FuzzCheck.h"
#include "Multipart.h"

#include <cstddef>
#include <cstdint>

using namespace zered::localbackend;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\n');
    const QByteArray type =
        "multipart/form-data; boundary=" + (split < 0 ? input : input.left(split));
    const QByteArray body = split < 0 ? QByteArray() : input.mid(split + 1);
    const auto parts = parseMultipart(type, body);
    if (!parts)
        return 0;
    qsizetype total = 0;
    for (const MultipartPart& part : *parts) {
        FUZZ_CHECK(body.contains(part.content));
        total += part.content.size();
    }
    FUZZ_CHECK(total <= body.size());
    return 0;
}
