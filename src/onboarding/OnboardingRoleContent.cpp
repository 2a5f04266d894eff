#include "onboarding/OnboardingRoleContent.h"

#include <array>

namespace zered::RoleContent {

namespace {

struct Card
{
    QStringView emoji;
    QStringView label;
};

struct Question
{
    QStringView text;
    std::array<Card, 3> cards;
};

struct PainPoint
{
    QStringView id;
    QStringView icon;
    QStringView iconColor;
    QStringView label;
    QStringView sublabel;
};

constexpr QStringView kSolo = u"\U0001F9CD";
constexpr QStringView kGroup = u"\U0001F465";
constexpr QStringView kRocket = u"\U0001F680";
constexpr QStringView kClapper = u"\U0001F3AC";
constexpr QStringView kClipboard = u"\U0001F4CB";
constexpr QStringView kBolt = u"\u26A1\uFE0F";
constexpr QStringView kCart = u"\U0001F6D2";
constexpr QStringView kMegaphone = u"\U0001F4E3";
constexpr QStringView kFire = u"\U0001F525";
constexpr QStringView kBulb = u"\U0001F4A1";
constexpr QStringView kMemo = u"\U0001F4DD";
constexpr QStringView kBriefcase = u"\U0001F4BC";
constexpr QStringView kSparkles = u"\u2728";
constexpr QStringView kChart = u"\U0001F4CA";

// In UserRole order.
constexpr std::array<Question, 7> kQuestions{{
    {u"You work\nmostly for\u2026",
     {{{kSolo, u"Yourself"},
       {kGroup, u"Multiple clients"},
       {kRocket, u"A project you're launching"}}}},
    {u"You create content\nfor who?",
     {{{u"\U0001F4F1", u"Your own audience"},
       {kGroup, u"Clients / brands"},
       {kClapper, u"A creative project"}}}},
    {u"You work\nfor who?",
     {{{kSolo, u"Yourself"}, {kGroup, u"Multiple clients"}, {kClipboard, u"A long-term project"}}}},
    {u"You build\nfor who?",
     {{{kBolt, u"Your own product"},
       {kGroup, u"For clients"},
       {u"\U0001F6E0", u"A side project"}}}},
    {u"You sell\nfor who?",
     {{{kCart, u"Your own store"},
       {u"\U0001F3EA", u"Client stores"},
       {kSparkles, u"A new brand"}}}},
    {u"You do marketing\nfor who?",
     {{{kMegaphone, u"Your own brand"},
       {kGroup, u"Multiple clients"},
       {kRocket, u"A product launch"}}}},
    {u"You use Zered\nfor who?",
     {{{kFire, u"Myself"}, {kGroup, u"Multiple clients"}, {kBulb, u"A specific project"}}}},
}};

constexpr std::array<AITool, 8> kAssistants{AITool::Claude,     AITool::Chatgpt,  AITool::Gemini,
                                            AITool::Grok,       AITool::Deepseek, AITool::Copilot,
                                            AITool::Perplexity, AITool::Mistral};

QList<AITool> extras(std::optional<UserRole> role)
{
    if (!role)
        return {AITool::Cursor, AITool::Notion};
    switch (*role) {
    case UserRole::Solopreneur:
    case UserRole::Freelancer:
        return {AITool::Notion, AITool::Grammarly, AITool::Otter, AITool::Loom};
    case UserRole::ContentCreator:
        return {AITool::Runway,     AITool::Elevenlabs, AITool::Suno,
                AITool::Midjourney, AITool::Kling,      AITool::Canva};
    case UserRole::VibeCoder:
        return {AITool::Cursor, AITool::Windsurf, AITool::Replit, AITool::V0, AITool::Bolt};
    case UserRole::Ecommerce:
        return {AITool::Adcreative, AITool::Jasper, AITool::Copyai, AITool::Instantly,
                AITool::Canva};
    case UserRole::Marketer:
        return {AITool::Jasper, AITool::Copyai, AITool::Semrush, AITool::Adcreative,
                AITool::Instantly};
    case UserRole::PowerUser:
        break;
    }
    return {};
}

constexpr QStringView kContextIcon = u"arrow.trianglehead.2.counterclockwise.rotate.90";

// In UserRole order, five per role.
constexpr std::array<std::array<PainPoint, 5>, 7> kPainPoints{{
    {{
        {u"alone", u"figure.stand", u"#0EA5E9", u"Doing everything alone is exhausting",
         u"No team to delegate to, no one to think with"},
        {u"context", kContextIcon, u"#567EFC", u"Re-explaining your project every chat",
         u"Every new session = starting completely over"},
        {u"time", u"timer", u"#FF9500", u"Too much time on tools, not enough on work",
         u"More prompting than actual building"},
        {u"track", u"square.stack.3d.up", u"#34C759", u"Ideas slip through the cracks",
         u"No system to capture and act on thoughts"},
        {u"quality", u"scope", u"#8B5CF6", u"Generic outputs, not your context",
         u"AI doesn't know your business or goals"},
    }},
    {{
        {u"context", kContextIcon, u"#567EFC", u"Explaining your brand voice every time",
         u"New chat = AI forgets your style completely"},
        {u"style", u"waveform.path", u"#EC4899", u"AI doesn't sound like you",
         u"Generic tone, not your authentic voice"},
        {u"time", u"timer", u"#FF9500", u"Content takes too long to produce",
         u"More prompting, less creating"},
        {u"track", u"square.stack.3d.up", u"#34C759", u"Scripts and ideas scattered everywhere",
         u"5 apps, nothing connected or findable"},
        {u"revise", u"pencil.and.list.clipboard", u"#EF4444", u"Too many revisions per piece",
         u"AI gives drafts, you rewrite everything"},
    }},
    {{
        {u"clients", u"person.2.slash", u"#6366F1", u"Switching context between clients",
         u"Starting from scratch with every new session"},
        {u"context", kContextIcon, u"#567EFC", u"Re-explaining briefs every session",
         u"Client context disappears after each chat"},
        {u"time", u"timer", u"#FF9500", u"Proposals and emails eat your time",
         u"More back-and-forth than actual billable work"},
        {u"track", u"square.stack.3d.up", u"#34C759", u"Can't track client docs and notes",
         u"Briefs, feedback, contracts \u2014 everywhere"},
        {u"quality", u"scope", u"#8B5CF6", u"AI outputs feel too generic for clients",
         u"Clients notice when it's not tailored"},
    }},
    {{
        {u"context", kContextIcon, u"#567EFC", u"Re-explaining your stack every session",
         u"Cursor, Claude, ChatGPT \u2014 none share context"},
        {u"quality", u"scope", u"#8B5CF6", u"Generic answers don't fit your codebase",
         u"AI doesn't know your architecture or patterns"},
        {u"ship", u"bolt.fill", u"#F59E0B", u"Can't ship fast enough",
         u"10 prompts to debug what should take 1"},
        {u"track", u"square.stack.3d.up", u"#34C759",
         u"PRDs, specs, notes \u2014 all over the place",
         u"No single source of truth for your project"},
        {u"tools", u"wrench.and.screwdriver", u"#6366F1", u"Juggling too many AI tools",
         u"Cursor here, v0 there, ChatGPT everywhere"},
    }},
    {{
        {u"convert", u"cart.badge.questionmark", u"#F97316", u"AI copy doesn't convert",
         u"Generic = low add-to-cart rates"},
        {u"context", kContextIcon, u"#567EFC", u"Re-explaining your store every time",
         u"SKUs, audience, tone \u2014 from scratch each chat"},
        {u"quality", u"scope", u"#8B5CF6", u"Copy sounds like every other store",
         u"No differentiation, no brand voice"},
        {u"scale", u"square.stack.3d.up", u"#34C759", u"Scaling product content is brutal",
         u"One SKU done well, 50 more to go"},
        {u"time", u"timer", u"#FF9500", u"Campaign prep takes too long",
         u"Briefs, copy, images \u2014 too many tools"},
    }},
    {{
        {u"context", kContextIcon, u"#567EFC", u"Re-briefing AI for every campaign",
         u"Strategy, audience, tone \u2014 gone after every chat"},
        {u"copy", u"pencil.and.list.clipboard", u"#EF4444", u"Writing copy takes forever",
         u"Too many revisions, not enough output"},
        {u"quality", u"scope", u"#8B5CF6", u"AI outputs don't match your brand",
         u"Generic tone, wrong audience, off-brand"},
        {u"track", u"square.stack.3d.up", u"#34C759", u"Assets and briefs are everywhere",
         u"Strategies, ads, copy \u2014 scattered across tools"},
        {u"clients", u"person.2.slash", u"#6366F1", u"Client context switching kills flow",
         u"Starting from zero each time you switch"},
    }},
    {{
        {u"context", kContextIcon, u"#567EFC", u"Re-explaining your setup every session",
         u"Stack, preferences, context \u2014 gone each time"},
        {u"depth", u"chart.bar.xaxis.ascending", u"#1C1C1E", u"Never going deep enough",
         u"Surface-level answers for someone at your level"},
        {u"memory", u"brain", u"#8B5CF6", u"No memory between tools",
         u"Claude knows nothing that ChatGPT just learned"},
        {u"track", u"square.stack.3d.up", u"#34C759", u"Can't organize everything in one place",
         u"Conversations, docs, notes \u2014 all fragmented"},
        {u"time", u"timer", u"#FF9500", u"More prompting than actual output",
         u"You write more than the AI does"},
    }},
}};

// In UserRole order: three PDF kinds, then the "nothing" card.
constexpr std::array<std::array<Card, 4>, 7> kDocumentCards{{
    {{{u"\U0001F5FA", u"A project plan"},
      {u"\U0001F50D", u"Market research"},
      {kMemo, u"Notes or ideas"},
      {kBolt, u"Starting directly"}}},
    {{{kClapper, u"A script or storyboard"},
      {kClipboard, u"A content brief"},
      {kBulb, u"Idea notes"},
      {kSparkles, u"Starting from nothing"}}},
    {{{kClipboard, u"A client brief"},
      {kBriefcase, u"A business proposal"},
      {kMemo, u"Meeting notes"},
      {u"\u270F\uFE0F", u"I'll create one"}}},
    {{{u"\U0001F4C4", u"A project PRD"},
      {u"\U0001F5BC", u"Wireframes / mockups"},
      {u"\u2699\uFE0F", u"Specs / requirements"},
      {kRocket, u"Starting from scratch"}}},
    {{{u"\U0001F6CD", u"Product sheets"},
      {kMegaphone, u"A sales strategy"},
      {kGroup, u"Customer data"},
      {kRocket, u"Just starting out"}}},
    {{{kChart, u"A content strategy"},
      {u"\U0001F3AF", u"A creative brief"},
      {u"\U0001F4C8", u"Data / analytics"},
      {u"\U0001F4AD", u"Nothing, I'll improvise"}}},
    {{{u"\U0001F4C1", u"A key document"},
      {kChart, u"Data to analyze"},
      {u"\U0001F5D2", u"Work notes"},
      {kFire, u"No document"}}},
}};

} // namespace

BranchQuestion branchQuestion(UserRole role)
{
    const Question& q = kQuestions[std::size_t(role)];
    BranchQuestion out{q.text.toString(), {}};
    for (const Card& card : q.cards)
        out.cards.append({card.emoji.toString(), card.label.toString()});
    return out;
}

QList<AITool> tools(std::optional<UserRole> role)
{
    if (role == UserRole::PowerUser)
        return allCases<AITool>();
    QList<AITool> out(kAssistants.begin(), kAssistants.end());
    out.append(extras(role));
    return out;
}

QList<PainPointOption> painPointOptions(std::optional<UserRole> role)
{
    QList<PainPointOption> out;
    for (const PainPoint& p : kPainPoints[std::size_t(role.value_or(UserRole::Solopreneur))]) {
        out.append({p.id.toString(), p.icon.toString(), p.iconColor.toString(), p.label.toString(),
                    p.sublabel.toString()});
    }
    return out;
}

QList<DocumentOption> documentOptions(UserRole role)
{
    QList<DocumentOption> out;
    const auto& cards = kDocumentCards[std::size_t(role)];
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const ReadyFileType type =
            i + 1 < cards.size() ? ReadyFileType::Pdf : ReadyFileType::Nothing;
        out.append(
            {QUuid::createUuid(), cards[i].emoji.toString(), cards[i].label.toString(), type});
    }
    return out;
}

} // namespace zered::RoleContent
