// The gateway's HTTP reader takes raw bytes from any local process: a head is read or refused,
// never beyond its limit, and a body reads the same whether its bytes come at once or a few at a
// time, never past its own end (the next request may follow) nor past its limit.
#include "FuzzCheck.h"
#include "HttpParser.h"

#include <cstddef>
#include <cstdint>

using namespace zered::localbackend;

namespace {
constexpr qsizetype kMaxHead = 4096;
constexpr qint64 kLimit = 8192;

struct Outcome
{
    bool done = false;
    bool failed = false;
    int status = 0;
    qsizetype taken = 0;
    QByteArray body;
};

Outcome decode(const RequestHead& head, const QByteArray& data, qsizetype step)
{
    BodyDecoder decoder(head, kLimit);
    Outcome out;
    for (qsizetype at = 0; at < data.size() && !decoder.done() && !decoder.failed();) {
        const qsizetype n = qMin(step, data.size() - at);
        const qsizetype taken = decoder.feed(data.constData() + at, n);
        FUZZ_CHECK(taken >= 0 && taken <= n);
        out.taken += taken;
        at += taken;
        if (taken < n)
            break; // it stopped: done or failed
    }
    out.done = decoder.done();
    out.failed = decoder.failed();
    out.status = decoder.status();
    out.body = decoder.takeBody();
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const HeadResult head = parseRequestHead(input, kMaxHead);
    switch (head.kind) {
    case HeadResult::Kind::NeedMore:
        FUZZ_CHECK(input.size() <= kMaxHead);
        return 0;
    case HeadResult::Kind::Error:
        FUZZ_CHECK(head.status >= 400 && head.status < 600 && !head.reason.isEmpty());
        return 0;
    case HeadResult::Kind::Complete:
        break;
    }
    FUZZ_CHECK(head.consumed > 0 && head.consumed <= input.size() && head.consumed <= kMaxHead);
    FUZZ_CHECK(!head.head.method.isEmpty() && head.head.target.startsWith('/'));
    FUZZ_CHECK(!(head.head.chunked && head.head.contentLength));
    for (const auto& [name, value] : head.head.headers)
        FUZZ_CHECK(!value.contains('\r') && !value.contains('\n') && !value.contains('\0'));

    const QByteArray rest = input.mid(head.consumed);
    const Outcome whole = decode(head.head, rest, qMax<qsizetype>(1, rest.size()));
    const Outcome trickled = decode(head.head, rest, 1 + (size % 7));
    FUZZ_CHECK(whole.done == trickled.done && whole.failed == trickled.failed);
    FUZZ_CHECK(whole.status == trickled.status);
    FUZZ_CHECK(whole.body == trickled.body);
    FUZZ_CHECK(whole.body.size() <= kLimit);
    if (whole.done) {
        FUZZ_CHECK(whole.taken == trickled.taken);
        if (!head.head.chunked)
            FUZZ_CHECK(whole.body.size() == head.head.contentLength.value_or(0));
    }
    return 0;
}
