#include "model/ThinkingPhase.h"

#include <array>

namespace zered {

namespace {
constexpr std::array<QStringView, 3> kRaw{
    u"context_agent",
    u"prompt_agent",
    u"llm",
};
} // namespace

QString ThinkingPhase::toRaw() const
{
    return kRaw[value_].toString();
}

std::optional<ThinkingPhase> ThinkingPhase::fromRaw(QStringView raw)
{
    for (std::size_t i = 0; i < kRaw.size(); ++i) {
        if (kRaw[i] == raw)
            return ThinkingPhase(Value(i));
    }
    return std::nullopt;
}

QList<ThinkingPhase> ThinkingPhase::allCases()
{
    return {ContextAgent, PromptAgent, Llm};
}

} // namespace zered
