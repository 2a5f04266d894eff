// Requests from any local process to the sign-in listener. Input: the first byte sets the size of
// the pieces the rest arrives in. The reader holds no more than its bounds, takes no more than it
// asks for, and comes to the same verdict whether the bytes arrive whole or in pieces.
#include "FuzzCheck.h"
#include "platform/apple/CallbackRequestReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace zered;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = qsizetype(data[0]) + 1;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);

    CallbackRequestReader whole("/callback");
    whole.feed(bytes);

    // As the listener feeds it: at most what it asks for, a piece at a time.
    CallbackRequestReader pieces("/callback");
    qsizetype taken = 0;
    while (pieces.status() == CallbackRequestReader::Status::NeedMore && taken < bytes.size()) {
        const qsizetype wanted = pieces.wanted();
        FUZZ_CHECK(wanted > 0);
        const qsizetype n = std::min({piece, wanted, bytes.size() - taken});
        pieces.feed(bytes.sliced(taken, n));
        taken += n;
    }
    FUZZ_CHECK(taken <=
               CallbackRequestReader::kMaxHeadBytes + CallbackRequestReader::kMaxBodyBytes);

    FUZZ_CHECK(whole.status() == pieces.status());
    switch (whole.status()) {
    case CallbackRequestReader::Status::NeedMore:
        break;
    case CallbackRequestReader::Status::Refused:
        FUZZ_CHECK(whole.refusalStatus() == pieces.refusalStatus());
        FUZZ_CHECK(whole.refusalStatus() >= 400 && whole.refusalStatus() < 500);
        FUZZ_CHECK(whole.refusalReason() != "Error");
        break;
    case CallbackRequestReader::Status::Complete:
        FUZZ_CHECK(whole.method() == "GET" || whole.method() == "POST");
        FUZZ_CHECK(whole.target().startsWith("/callback"));
        FUZZ_CHECK(whole.body().size() <= CallbackRequestReader::kMaxBodyBytes);
        FUZZ_CHECK(whole.method() == pieces.method() && whole.target() == pieces.target() &&
                   whole.body() == pieces.body());
        FUZZ_CHECK(whole.parameters().query() == pieces.parameters().query());
        break;
    }
    return 0;
}
