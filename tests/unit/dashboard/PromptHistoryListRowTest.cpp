#include "DashboardFixture.h"

#include "dashboard/PromptHistoryListRow.h"
#include "design/PillButton.h"

#include <QLabel>
#include <QTest>

using namespace zered;
using zered::testsupport::awaitTask;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
PromptHistoryItem item(QList<DocumentReference> documents = {})
{
    PromptHistoryItem i;
    i.id = QUuid::createUuid();
    i.originalIntent = QStringLiteral("plan the launch");
    i.generatedPrompt = QStringLiteral("Context: the launch.\n- Goal: a plan.");
    i.timestamp = QDateTime::currentDateTime().addSecs(-3 * 3600);
    i.inputPrecision = 20;
    i.outputPrecision = 80;
    i.documentsUsed = std::move(documents);
    return i;
}
} // namespace

class PromptHistoryListRowTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<DashboardFixture> f;

    PromptHistoryListRow* row(const PromptHistoryItem& i, std::shared_ptr<HistoryRowState> state = {})
    {
        return new PromptHistoryListRow(i, {}, {}, state ? state : std::make_shared<HistoryRowState>(),
                                        HistoryRowServices{f->vault, f->clipboard, f->language.strings});
    }

private Q_SLOTS:
    void init() { f = std::make_unique<DashboardFixture>(); }
    void cleanup() { f.reset(); }

    void precisionBadge_data()
    {
        QTest::addColumn<double>("input");
        QTest::addColumn<double>("output");
        QTest::addColumn<std::optional<QString>>("badge");
        QTest::newRow("gain") << 21.5 << 88.5 << std::optional<QString>("+67%");
        QTest::newRow("half rounds up") << 87.5 << 90.0 << std::optional<QString>("+3%");
        QTest::newRow("small gain") << 50.0 << 50.4 << std::optional<QString>("+0%");
        QTest::newRow("equal") << 60.0 << 60.0 << std::optional<QString>();
        QTest::newRow("lower") << 70.0 << 60.0 << std::optional<QString>();
    }
    void precisionBadge()
    {
        QFETCH(double, input);
        QFETCH(double, output);
        QFETCH(std::optional<QString>, badge);
        QCOMPARE(PromptHistoryListRow::precisionBadgeText(input, output), badge);
    }

    // Documents take the badge's place; a saved item shows "Template" and, expanded, only Copy.
    void metadataLine()
    {
        PromptHistoryItem plain = item();
        std::unique_ptr<PromptHistoryListRow> r(row(plain));
        QVERIFY(r->precisionBadge() && !r->compactChips() && !r->templateBadge());
        QVERIFY(r->timeLabel()->text().contains(QStringLiteral("3")));

        PromptHistoryItem saved = item({{QStringLiteral("x"), QStringLiteral("Deck"), std::nullopt, std::nullopt}});
        saved.isSavedAsTemplate = true;
        std::unique_ptr<PromptHistoryListRow> s(row(saved));
        QVERIFY(!s->precisionBadge() && s->compactChips() && s->templateBadge());
        QVERIFY(!s->copyButton());
        s->toggleExpanded();
        QVERIFY(s->copyButton() && !s->saveTemplateButton() && s->documentsSection());
        s->copyPrompt();
        QCOMPARE(f->clipboard.texts, QStringList{saved.generatedPrompt.toString()});
    }

    // Only references recorded without a title and with UUID text are looked up, once per item
    // for as long as its state lives; their titles reach the chips.
    void titlesLookedUpOnce()
    {
        const QUuid known = QUuid::createUuid();
        const QUuid missing = QUuid::createUuid();
        f->backend.script("GET", DashboardFixture::documents,
                          DashboardFixture::reply(200, QJsonArray{DashboardFixture::documentRow(
                                                           missing, "Brand guide", "document")}));
        const PromptHistoryItem i = item({
            {known.toString(QUuid::WithoutBraces), QStringLiteral("Titled"), std::nullopt, std::nullopt},
            {missing.toString(QUuid::WithoutBraces), QString(), std::nullopt, 2},
            {QStringLiteral("not-a-uuid"), QString(), std::nullopt, std::nullopt},
        });
        auto state = std::make_shared<HistoryRowState>();
        std::unique_ptr<PromptHistoryListRow> r(row(i, state));
        QTRY_COMPARE(state->resolvedTitles.value(missing.toString(QUuid::WithoutBraces)),
                     QStringLiteral("Brand guide"));
        const auto requests = f->backend.requestsTo("GET", DashboardFixture::documents);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].queryValue("id").toLower(), "in.(" + missing.toString(QUuid::WithoutBraces) + ")");
        QCOMPARE(r->compactChips()->chips()[1]->title(), QStringLiteral("Brand guide"));

        // Built again with its state: no second request.
        r.reset(row(i, state));
        QTest::qWait(50);
        QCOMPARE(f->backend.requestsTo("GET", DashboardFixture::documents).size(), 1);
        QVERIFY(PromptHistoryListRow::idsToResolve(
                    {{QStringLiteral("nope"), QString(), std::nullopt, std::nullopt}})
                    .isEmpty());
    }

    // The list rebuilds its rows while the lookup runs on a slow backend: the row showing the
    // item when the titles come learns them, though another row asked.
    void rowBuiltDuringTheLookupLearnsTheTitles()
    {
        const QUuid id = QUuid::createUuid();
        f->backend.script("GET", DashboardFixture::documents,
                          DashboardFixture::reply(200, QJsonArray{DashboardFixture::documentRow(
                                                           id, "Brand guide", "document")},
                                                  true));
        const PromptHistoryItem i =
            item({{id.toString(QUuid::WithoutBraces), QString(), std::nullopt, std::nullopt}});
        auto state = std::make_shared<HistoryRowState>();
        std::unique_ptr<PromptHistoryListRow> asking(row(i, state));
        QTRY_COMPARE(f->backend.requestsTo("GET", DashboardFixture::documents).size(), 1);
        asking.reset();
        std::unique_ptr<PromptHistoryListRow> rebuilt(row(i, state));
        rebuilt->toggleExpanded();
        const QString fallback = id.toString(QUuid::WithoutBraces).left(6);
        QCOMPARE(rebuilt->compactChips()->chips()[0]->title(), fallback);

        f->backend.releaseHeld();
        QTRY_COMPARE(rebuilt->compactChips()->chips()[0]->title(), QStringLiteral("Brand guide"));
        QCOMPARE(rebuilt->documentsSection()->chips()[0]->title(), QStringLiteral("Brand guide"));
        QCOMPARE(f->backend.requestsTo("GET", DashboardFixture::documents).size(), 1);
    }

    void failedLookupKeepsTheFallbacks()
    {
        f->backend.script("GET", DashboardFixture::documents, DashboardFixture::reply(500));
        const QUuid id = QUuid::createUuid();
        auto state = std::make_shared<HistoryRowState>();
        std::unique_ptr<PromptHistoryListRow> r(
            row(item({{id.toString(QUuid::WithoutBraces), QString(), std::nullopt, std::nullopt}}), state));
        QVERIFY(f->backend.waitForRequests(1));
        QTest::qWait(50);
        QVERIFY(state->didResolve && state->resolvedTitles.isEmpty());
        QCOMPARE(r->compactChips()->chips()[0]->title(), id.toString(QUuid::WithoutBraces).left(6));
    }
};

QTEST_MAIN(PromptHistoryListRowTest)
#include "PromptHistoryListRowTest.moc"
