#pragma once

// The onboarding's closed vocabularies. Their raw values are what the model holds and what the
// profile row stores, written exactly (case, spaces, hyphens; the two French builder types
// included) and never translated.

#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <array>
#include <cstddef>
#include <optional>

namespace zered {

// The onboarding's pages, in the order the user meets them. The raw value is the number that
// the step log line carries.
enum class OnboardingStep {
    Welcome = 0,
    RoleSelect = 1,
    Branching1 = 2,
    Branching2 = 3,
    PainPoints = 4,
    Branching3 = 5,
    VaultDrag = 6,
    PromptBuild = 7,
    Calculator = 8,
    Done = 10,
};

inline int toRaw(OnboardingStep step)
{
    return int(step);
}
// Every step in order, Welcome first and Done last.
QList<OnboardingStep> allOnboardingSteps();
// The step after `step`; nothing after Done.
std::optional<OnboardingStep> nextStep(OnboardingStep step);

enum class UserRole {
    Solopreneur,
    ContentCreator,
    Freelancer,
    VibeCoder,
    Ecommerce,
    Marketer,
    PowerUser
};
enum class UserBranch { Solo, MultiClient, Builder };
enum class ClientCount { Few, Medium, Many };
enum class BuilderType { Code, Content, Product, Mix };
enum class ReadyFileType { Pdf, Screenshot, Photo, Nothing };
enum class AITool {
    Claude,
    Chatgpt,
    Gemini,
    Grok,
    Deepseek,
    Copilot,
    Perplexity,
    Mistral,
    Cursor,
    Windsurf,
    Replit,
    V0,
    Bolt,
    Runway,
    Elevenlabs,
    Suno,
    Midjourney,
    Kling,
    Canva,
    Jasper,
    Copyai,
    Semrush,
    Adcreative,
    Instantly,
    Notion,
    Grammarly,
    Otter,
    Loom,
};

// The raw value of each case, in declaration order.
template <typename E>
struct RawValues;

template <>
struct RawValues<UserRole>
{
    static constexpr std::array<QStringView, 7> values{
        u"Solopreneur", u"Content creator", u"Freelancer", u"Vibe coder",
        u"E-commerce",  u"Marketer",        u"Power user"};
};
template <>
struct RawValues<UserBranch>
{
    static constexpr std::array<QStringView, 3> values{u"SOLO", u"MULTI_CLIENT", u"BUILDER"};
};
template <>
struct RawValues<ClientCount>
{
    static constexpr std::array<QStringView, 3> values{u"1-3", u"4-7", u"8+"};
};
template <>
struct RawValues<BuilderType>
{
    static constexpr std::array<QStringView, 4> values{u"Code", u"Contenu", u"Produit", u"Mix"};
};
template <>
struct RawValues<ReadyFileType>
{
    static constexpr std::array<QStringView, 4> values{u"pdf", u"screenshot", u"photo", u"nothing"};
};
// A tool's raw value is its display name.
template <>
struct RawValues<AITool>
{
    static constexpr std::array<QStringView, 28> values{
        u"Claude",     u"ChatGPT",   u"Gemini",     u"Grok",       u"DeepSeek",   u"Copilot",
        u"Perplexity", u"Mistral",   u"Cursor",     u"Windsurf",   u"Replit",     u"v0.dev",
        u"Bolt",       u"Runway",    u"ElevenLabs", u"Suno",       u"Midjourney", u"Kling AI",
        u"Canva AI",   u"Jasper",    u"Copy.ai",    u"Semrush AI", u"AdCreative", u"Instantly AI",
        u"Notion AI",  u"Grammarly", u"Otter.ai",   u"Loom AI"};
};

template <typename E>
QString toRaw(E value)
{
    return RawValues<E>::values[std::size_t(value)].toString();
}

// The case whose raw value is exactly `raw` (case-sensitive, untrimmed).
template <typename E>
std::optional<E> fromRaw(QStringView raw)
{
    const auto& values = RawValues<E>::values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == raw)
            return E(i);
    }
    return std::nullopt;
}

// Every case in declaration order.
template <typename E>
QList<E> allCases()
{
    QList<E> cases;
    for (std::size_t i = 0; i < RawValues<E>::values.size(); ++i)
        cases.append(E(i));
    return cases;
}

// What a role card shows beside the role's name.
QString roleEmoji(UserRole role);
QString roleDescription(UserRole role);

// The tool's logo among the bundled images ("AILogo_v0" for "v0.dev": no rule covers every
// tool, so each name is listed).
QString logoAssetName(AITool tool);

// One card of the document question page. A new id every time an option is built.
struct DocumentOption
{
    QUuid id;
    QString emoji;
    QString label;
    ReadyFileType type = ReadyFileType::Pdf;
};

// One card of the pain-points page. `id` is the key the model keeps when the card is ticked; the
// same key appears in several roles' lists. `icon` is a symbol name, `iconColor` "#RRGGBB".
struct PainPointOption
{
    QString id;
    QString icon;
    QString iconColor;
    QString label;
    QString sublabel;

    friend bool operator==(const PainPointOption&, const PainPointOption&) = default;
};

} // namespace zered
