#pragma once

// What the pages after the role page show for the user's role: the whom-for question, the tools
// offered, the pain points and the kinds of first document. Fixed English texts; "\n" is a line
// break inside a text.

#include "onboarding/OnboardingVocabulary.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace zered {

struct BranchQuestion
{
    QString question;
    // (emoji, label) of the three cards; the first answers UserBranch::Solo, the second
    // MultiClient, the third Builder.
    QList<std::pair<QString, QString>> cards;
};

namespace RoleContent {

BranchQuestion branchQuestion(UserRole role);
// All 28 tools for a power user; else the eight general assistants and the role's extras.
QList<AITool> tools(std::optional<UserRole> role);
// Five options; the Solopreneur list when no role is set.
QList<PainPointOption> painPointOptions(std::optional<UserRole> role);
// Three PDF kinds and one "nothing" option, each with a fresh id.
QList<DocumentOption> documentOptions(UserRole role);

} // namespace RoleContent

} // namespace zered
