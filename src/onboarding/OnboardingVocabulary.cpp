#include "onboarding/OnboardingVocabulary.h"

namespace zered {

namespace {

constexpr std::array<OnboardingStep, 10> kSteps{
    OnboardingStep::Welcome,    OnboardingStep::RoleSelect,  OnboardingStep::Branching1,
    OnboardingStep::Branching2, OnboardingStep::PainPoints,  OnboardingStep::Branching3,
    OnboardingStep::VaultDrag,  OnboardingStep::PromptBuild, OnboardingStep::Calculator,
    OnboardingStep::Done};

struct RoleCard
{
    QStringView emoji;
    QStringView description;
};

// In UserRole order.
constexpr std::array<RoleCard, 7> kRoleCards{{
    {u"\U0001F9CD", u"You run everything alone"},
    {u"\U0001F3AC", u"Videos, posts, newsletters"},
    {u"\U0001F4BC", u"Freelance missions"},
    {u"\u26A1\uFE0F", u"You build with AI"},
    {u"\U0001F6D2", u"Store, products, sales"},
    {u"\U0001F4E3", u"Growth, ads, copy"},
    {u"\U0001F525", u"You use AI to the max"},
}};

// In AITool order.
constexpr std::array<QStringView, 28> kLogos{
    u"AILogo_Claude",     u"AILogo_ChatGPT",   u"AILogo_Gemini",     u"AILogo_Grok",
    u"AILogo_DeepSeek",   u"AILogo_Copilot",   u"AILogo_Perplexity", u"AILogo_Mistral",
    u"AILogo_Cursor",     u"AILogo_Windsurf",  u"AILogo_Replit",     u"AILogo_v0",
    u"AILogo_Bolt",       u"AILogo_Runway",    u"AILogo_ElevenLabs", u"AILogo_Suno",
    u"AILogo_Midjourney", u"AILogo_KlingAI",   u"AILogo_CanvaAI",    u"AILogo_Jasper",
    u"AILogo_CopyAI",     u"AILogo_SemrushAI", u"AILogo_AdCreative", u"AILogo_InstantlyAI",
    u"AILogo_NotionAI",   u"AILogo_Grammarly", u"AILogo_OtterAI",    u"AILogo_LoomAI"};

} // namespace

QList<OnboardingStep> allOnboardingSteps()
{
    return QList<OnboardingStep>(kSteps.begin(), kSteps.end());
}

std::optional<OnboardingStep> nextStep(OnboardingStep step)
{
    for (std::size_t i = 0; i + 1 < kSteps.size(); ++i) {
        if (kSteps[i] == step)
            return kSteps[i + 1];
    }
    return std::nullopt;
}

QString roleEmoji(UserRole role)
{
    return kRoleCards[std::size_t(role)].emoji.toString();
}

QString roleDescription(UserRole role)
{
    return kRoleCards[std::size_t(role)].description.toString();
}

QString logoAssetName(AITool tool)
{
    return kLogos[std::size_t(tool)].toString();
}

} // namespace zered
