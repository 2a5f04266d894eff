// The onboarding's vocabularies (the raw values the profile row stores) and the per-role content
// the pages show.
#include "onboarding/OnboardingVocabulary.h"
#include "onboarding/OnboardingRoleContent.h"
#include "support/RecordPrinters.h"

#include <QSet>
#include <QtTest>

using namespace zered;

class OnboardingVocabularyTest : public QObject
{
    Q_OBJECT

    template <typename E>
    static QStringList raws()
    {
        QStringList out;
        for (E e : allCases<E>())
            out << toRaw(e);
        return out;
    }

private Q_SLOTS:
    void rawValuesAsStored()
    {
        QCOMPARE(raws<UserRole>(),
                 (QStringList{"Solopreneur", "Content creator", "Freelancer", "Vibe coder",
                              "E-commerce", "Marketer", "Power user"}));
        QCOMPARE(raws<UserBranch>(), (QStringList{"SOLO", "MULTI_CLIENT", "BUILDER"}));
        QCOMPARE(raws<ClientCount>(), (QStringList{"1-3", "4-7", "8+"}));
        QCOMPARE(raws<BuilderType>(), (QStringList{"Code", "Contenu", "Produit", "Mix"}));
        QCOMPARE(raws<ReadyFileType>(), (QStringList{"pdf", "screenshot", "photo", "nothing"}));
        const QStringList tools = raws<AITool>();
        QCOMPARE(tools.size(), 28);
        QCOMPARE(tools.first(), QStringLiteral("Claude"));
        QCOMPARE(tools.last(), QStringLiteral("Loom AI"));
        QCOMPARE(toRaw(AITool::V0), QStringLiteral("v0.dev"));
        QCOMPARE(toRaw(AITool::Kling), QStringLiteral("Kling AI"));
        QCOMPARE(toRaw(AITool::Copyai), QStringLiteral("Copy.ai"));
        QCOMPARE(logoAssetName(AITool::V0), QStringLiteral("AILogo_v0"));
        QCOMPARE(logoAssetName(AITool::Kling), QStringLiteral("AILogo_KlingAI"));
        QCOMPARE(logoAssetName(AITool::Copyai), QStringLiteral("AILogo_CopyAI"));
        QCOMPARE(logoAssetName(AITool::Otter), QStringLiteral("AILogo_OtterAI"));
        // Every raw value reads back as its own case.
        for (AITool tool : allCases<AITool>())
            QCOMPARE(fromRaw<AITool>(toRaw(tool)), std::optional<AITool>(tool));
    }

    void fromRawIsExact_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("role"); // -1: none
        QTest::newRow("content creator") << "Content creator" << int(UserRole::ContentCreator);
        QTest::newRow("lower case") << "content creator" << -1;
        QTest::newRow("capital second word") << "Content Creator" << -1;
        QTest::newRow("trailing space") << "Content creator " << -1;
        QTest::newRow("e-commerce") << "E-commerce" << int(UserRole::Ecommerce);
        QTest::newRow("without hyphen") << "Ecommerce" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void fromRawIsExact()
    {
        QFETCH(QString, raw);
        QFETCH(int, role);
        const std::optional<UserRole> read = fromRaw<UserRole>(raw);
        QCOMPARE(read, role < 0 ? std::nullopt : std::optional<UserRole>(UserRole(role)));
    }

    void stepsInOrder()
    {
        QList<int> raws;
        for (OnboardingStep step : allOnboardingSteps())
            raws << toRaw(step);
        QCOMPARE(raws, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10}));
        QCOMPARE(nextStep(OnboardingStep::Calculator), std::optional(OnboardingStep::Done));
        QCOMPARE(nextStep(OnboardingStep::Done), std::nullopt);
    }

    void roleCards()
    {
        QCOMPARE(roleEmoji(UserRole::VibeCoder), QString::fromUtf16(u"\u26A1\uFE0F"));
        QCOMPARE(roleDescription(UserRole::VibeCoder), QStringLiteral("You build with AI"));
        QCOMPARE(roleEmoji(UserRole::Solopreneur), QString::fromUtf16(u"\U0001F9CD"));
        QCOMPARE(roleDescription(UserRole::PowerUser), QStringLiteral("You use AI to the max"));
    }

    void branchQuestions_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("solopreneur")
            << int(UserRole::Solopreneur) << QString::fromUtf16(u"You work\nmostly for\u2026")
            << QStringList{"Yourself", "Multiple clients", "A project you're launching"};
        QTest::newRow("creator") << int(UserRole::ContentCreator) << "You create content\nfor who?"
                                 << QStringList{"Your own audience", "Clients / brands",
                                                "A creative project"};
        QTest::newRow("freelancer")
            << int(UserRole::Freelancer) << "You work\nfor who?"
            << QStringList{"Yourself", "Multiple clients", "A long-term project"};
        QTest::newRow("vibe coder")
            << int(UserRole::VibeCoder) << "You build\nfor who?"
            << QStringList{"Your own product", "For clients", "A side project"};
        QTest::newRow("e-commerce")
            << int(UserRole::Ecommerce) << "You sell\nfor who?"
            << QStringList{"Your own store", "Client stores", "A new brand"};
        QTest::newRow("marketer") << int(UserRole::Marketer) << "You do marketing\nfor who?"
                                  << QStringList{"Your own brand", "Multiple clients",
                                                 "A product launch"};
        QTest::newRow("power user")
            << int(UserRole::PowerUser) << "You use Zered\nfor who?"
            << QStringList{"Myself", "Multiple clients", "A specific project"};
    }
    void branchQuestions()
    {
        QFETCH(int, role);
        QFETCH(QString, question);
        QFETCH(QStringList, labels);
        const BranchQuestion q = RoleContent::branchQuestion(UserRole(role));
        QCOMPARE(q.question, question);
        QStringList got;
        for (const auto& [emoji, label] : q.cards) {
            QVERIFY(!emoji.isEmpty());
            got << label;
        }
        QCOMPARE(got, labels);
    }

    void toolsPerRole_data()
    {
        QTest::addColumn<int>("role"); // -1: no role
        QTest::addColumn<QStringList>("extras");
        QTest::newRow("no role") << -1 << QStringList{"Cursor", "Notion AI"};
        QTest::newRow("solopreneur")
            << int(UserRole::Solopreneur)
            << QStringList{"Notion AI", "Grammarly", "Otter.ai", "Loom AI"};
        QTest::newRow("creator") << int(UserRole::ContentCreator)
                                 << QStringList{"Runway",     "ElevenLabs", "Suno",
                                                "Midjourney", "Kling AI",   "Canva AI"};
        QTest::newRow("freelancer") << int(UserRole::Freelancer)
                                    << QStringList{"Notion AI", "Grammarly", "Otter.ai", "Loom AI"};
        QTest::newRow("vibe coder")
            << int(UserRole::VibeCoder)
            << QStringList{"Cursor", "Windsurf", "Replit", "v0.dev", "Bolt"};
        QTest::newRow("e-commerce")
            << int(UserRole::Ecommerce)
            << QStringList{"AdCreative", "Jasper", "Copy.ai", "Instantly AI", "Canva AI"};
        QTest::newRow("marketer") << int(UserRole::Marketer)
                                  << QStringList{"Jasper", "Copy.ai", "Semrush AI", "AdCreative",
                                                 "Instantly AI"};
    }
    void toolsPerRole()
    {
        QFETCH(int, role);
        QFETCH(QStringList, extras);
        const auto tools =
            RoleContent::tools(role < 0 ? std::nullopt : std::optional(UserRole(role)));
        QStringList names;
        for (AITool t : tools)
            names << toRaw(t);
        QCOMPARE(names, QStringList({"Claude", "ChatGPT", "Gemini", "Grok", "DeepSeek", "Copilot",
                                     "Perplexity", "Mistral"}) +
                            extras);
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    }

    void powerUserGetsEveryTool()
    {
        QCOMPARE(RoleContent::tools(UserRole::PowerUser), allCases<AITool>());
    }

    void painPoints_data()
    {
        QTest::addColumn<int>("role"); // -1: no role
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("firstLabel");
        QTest::newRow("no role") << -1
                                 << QStringList{"alone", "context", "time", "track", "quality"}
                                 << "Doing everything alone is exhausting";
        QTest::newRow("creator") << int(UserRole::ContentCreator)
                                 << QStringList{"context", "style", "time", "track", "revise"}
                                 << "Explaining your brand voice every time";
        QTest::newRow("freelancer") << int(UserRole::Freelancer)
                                    << QStringList{"clients", "context", "time", "track", "quality"}
                                    << "Switching context between clients";
        QTest::newRow("vibe coder") << int(UserRole::VibeCoder)
                                    << QStringList{"context", "quality", "ship", "track", "tools"}
                                    << "Re-explaining your stack every session";
        QTest::newRow("e-commerce") << int(UserRole::Ecommerce)
                                    << QStringList{"convert", "context", "quality", "scale", "time"}
                                    << "AI copy doesn't convert";
        QTest::newRow("marketer") << int(UserRole::Marketer)
                                  << QStringList{"context", "copy", "quality", "track", "clients"}
                                  << "Re-briefing AI for every campaign";
        QTest::newRow("power user") << int(UserRole::PowerUser)
                                    << QStringList{"context", "depth", "memory", "track", "time"}
                                    << "Re-explaining your setup every session";
    }
    void painPoints()
    {
        QFETCH(int, role);
        QFETCH(QStringList, ids);
        QFETCH(QString, firstLabel);
        const auto options =
            RoleContent::painPointOptions(role < 0 ? std::nullopt : std::optional(UserRole(role)));
        QStringList got;
        for (const PainPointOption& o : options) {
            got << o.id;
            QVERIFY(o.iconColor.startsWith('#') && o.iconColor.size() == 7);
            QVERIFY(!o.icon.isEmpty() && !o.sublabel.isEmpty());
            // The "context" card looks the same for every role; only its texts change.
            if (o.id == QLatin1String("context")) {
                QCOMPARE(o.icon, QStringLiteral("arrow.trianglehead.2.counterclockwise.rotate.90"));
                QCOMPARE(o.iconColor, QStringLiteral("#567EFC"));
            }
        }
        QCOMPARE(got, ids);
        QCOMPARE(options.first().label, firstLabel);
    }

    void painPointTextsWithDashes()
    {
        const auto freelancer = RoleContent::painPointOptions(UserRole::Freelancer);
        QCOMPARE(freelancer[3].sublabel,
                 QString::fromUtf16(u"Briefs, feedback, contracts \u2014 everywhere"));
        const auto power = RoleContent::painPointOptions(UserRole::PowerUser);
        QCOMPARE(power[1].icon, QStringLiteral("chart.bar.xaxis.ascending"));
        QCOMPARE(power[1].iconColor, QStringLiteral("#1C1C1E"));
    }

    void documentOptions_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("lastEmoji");
        QTest::newRow("solopreneur") << int(UserRole::Solopreneur)
                                     << QStringList{"A project plan", "Market research",
                                                    "Notes or ideas", "Starting directly"}
                                     << QString::fromUtf16(u"\u26A1\uFE0F");
        QTest::newRow("creator") << int(UserRole::ContentCreator)
                                 << QStringList{"A script or storyboard", "A content brief",
                                                "Idea notes", "Starting from nothing"}
                                 << QString::fromUtf16(u"\u2728");
        QTest::newRow("freelancer") << int(UserRole::Freelancer)
                                    << QStringList{"A client brief", "A business proposal",
                                                   "Meeting notes", "I'll create one"}
                                    << QString::fromUtf16(u"\u270F\uFE0F");
        QTest::newRow("vibe coder") << int(UserRole::VibeCoder)
                                    << QStringList{"A project PRD", "Wireframes / mockups",
                                                   "Specs / requirements", "Starting from scratch"}
                                    << QString::fromUtf16(u"\U0001F680");
        QTest::newRow("e-commerce") << int(UserRole::Ecommerce)
                                    << QStringList{"Product sheets", "A sales strategy",
                                                   "Customer data", "Just starting out"}
                                    << QString::fromUtf16(u"\U0001F680");
        QTest::newRow("marketer") << int(UserRole::Marketer)
                                  << QStringList{"A content strategy", "A creative brief",
                                                 "Data / analytics", "Nothing, I'll improvise"}
                                  << QString::fromUtf16(u"\U0001F4AD");
        QTest::newRow("power user")
            << int(UserRole::PowerUser)
            << QStringList{"A key document", "Data to analyze", "Work notes", "No document"}
            << QString::fromUtf16(u"\U0001F525");
    }
    void documentOptions()
    {
        QFETCH(int, role);
        QFETCH(QStringList, labels);
        QFETCH(QString, lastEmoji);
        const auto first = RoleContent::documentOptions(UserRole(role));
        const auto second = RoleContent::documentOptions(UserRole(role));
        QStringList got;
        for (int i = 0; i < first.size(); ++i) {
            got << first[i].label;
            QCOMPARE(first[i].type, i < 3 ? ReadyFileType::Pdf : ReadyFileType::Nothing);
            QCOMPARE(second[i].emoji, first[i].emoji);
            QCOMPARE(second[i].label, first[i].label);
            QVERIFY(second[i].id != first[i].id);
        }
        QCOMPARE(got, labels);
        QCOMPARE(first.last().emoji, lastEmoji);
    }
};

QTEST_APPLESS_MAIN(OnboardingVocabularyTest)
#include "OnboardingVocabularyTest.moc"
