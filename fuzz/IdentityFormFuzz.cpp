// The local identity issuer's sign-in form, as any process of the machine may post it: whatever
// the fields hold, the address read is normalized, only a posted form can cancel, and the page
// written back carries every field as text, never as markup of its own.
//   input: the first byte picks GET (even) or POST (odd); the rest is the query or the body
#include "FuzzCheck.h"
#include "Identity.h"

#include <cstddef>
#include <cstdint>

using namespace zered::localbackend;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Request request;
    request.method = (data[0] & 1) ? "POST" : "GET";
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (request.method == "POST")
        request.body = rest;
    else
        request.rawQuery = rest;
    const Identity::Form form = Identity::read(request);
    FUZZ_CHECK(form.email == form.email.trimmed().toLower());
    FUZZ_CHECK(!form.cancel || request.method == "POST");

    const Reply page = Identity::page(form, 200, form.password);
    FUZZ_CHECK(page.body.count("<input") == 7);
    FUZZ_CHECK(page.body.count("<form") == 1 && page.body.count("</form>") == 1);
    FUZZ_CHECK(page.body.count("<script") == 0);
    return 0;
}
