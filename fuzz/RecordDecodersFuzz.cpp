// JSON from the backend, the workflow, conversation files and the keychain through every record
// decoder: no crash, and whatever decodes is written back to JSON that decodes to the same value.
#include "FuzzCheck.h"
#include "model/ChatHistoryItem.h"
#include "model/ChatMessage.h"
#include "model/PermissionRequest.h"
#include "model/PromptSummary.h"
#include "model/SensitiveMemoryItem.h"
#include "model/VaultDocument.h"
#include "model/VaultFolder.h"

#include <QJsonDocument>

using namespace zered;

namespace {
template <class T, class... Extra>
void roundTrip(const QJsonObject& json, Extra... extra)
{
    const auto record = T::fromJson(json, extra..., nullptr);
    if (!record)
        return;
    const auto again = T::fromJson(record->toJson(extra...), extra..., nullptr);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->toJson(extra...) == record->toJson(extra...));
    if constexpr (requires { *again == *record; })
        FUZZ_CHECK(*again == *record);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!doc.isObject())
        return 0;
    const QJsonObject json = doc.object();

    for (DateCoding dates : {DateCoding::Backend, DateCoding::ReferenceSeconds}) {
        roundTrip<VaultDocument>(json, dates);
        roundTrip<VaultFolder>(json, dates);
        roundTrip<ChatMessage>(json, dates);
        roundTrip<ChatHistoryItem>(json, dates);
        roundTrip<PermissionRequest>(json, dates);
    }
    roundTrip<InteractiveElement>(json);
    roundTrip<InteractiveResponse>(json);
    roundTrip<DocumentReference>(json);
    roundTrip<SensitiveMemoryItem>(json);

    const PromptSummary summary = PromptSummary::fromJson(json);
    FUZZ_CHECK(PromptSummary::fromJson(summary.toJson()) == summary);
    return 0;
}
