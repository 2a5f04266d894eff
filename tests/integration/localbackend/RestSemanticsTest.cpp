// The PostgREST subset: filters, ordering, single rows, upserts, and clear errors for bad input.

#include "GatewayClient.h"

using namespace zered::testsupport;

class RestSemanticsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void filters_data();
    void filters();
    void orderPutsNullsWhereAsked();
    void answersAreTheDatabasesJsonByteForByte_data();
    void answersAreTheDatabasesJsonByteForByte();
    void countedReadsTellTheRowsMatched_data();
    void countedReadsTellTheRowsMatched();
    void singleRowAnswersExactlyOneOr406();
    void upsertMergesOrIgnoresDuplicates();
    void badInput_data();
    void badInput();
    void valuesNeverBecomeSql();

private:
    std::optional<GatewayClient> client_;
    TestUser user_;
    QStringList ids_; // four documents, created oldest first
};

void RestSemanticsTest::initTestCase()
{
    auto env = LocalBackendEnv::load();
    if (!env)
        QSKIP("no local backend: run through ctest (fixture \"localbackend\")");
    client_.emplace(*env);
    user_ = client_->signUp("rest");
    const QList<QPair<QString, QJsonValue>> rows = {{"alpha", QJsonValue::Null},
                                                    {"beta, with comma", 3},
                                                    {"gamma", 1},
                                                    {"delta \"quoted\"", QJsonValue::Null}};
    for (int i = 0; i < rows.size(); ++i) {
        const QString id = GatewayClient::newId();
        ids_.append(id);
        QJsonObject row{{"id", id},
                        {"user_id", user_.id.toUpper()},
                        {"title", rows[i].first},
                        {"category", i % 2 ? "note" : "document"},
                        {"tags", QJsonArray{}},
                        {"created_at", QStringLiteral("2025-01-0%1T10:00:00.%2Z")
                                           .arg(i + 1)
                                           .arg(i * 111, 3, 10, QLatin1Char('0'))}};
        if (!rows[i].second.isNull())
            row.insert("word_count", rows[i].second);
        QCOMPARE(client_->rest("POST", "vault_documents", &user_, GatewayClient::json(row)).status,
                 201);
    }
}

void RestSemanticsTest::filters_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("eq") << "title=eq.gamma" << QStringList{"gamma"};
    QTest::newRow("neq and category")
        << "category=eq.note&title=neq.beta,%20with%20comma" << QStringList{"delta \"quoted\""};
    QTest::newRow("in with quoted comma and quote")
        << "title=in.(alpha,%22beta,%20with%20comma%22,%22delta%20%5C%22quoted%5C%22%22)"
        << QStringList{"alpha", "beta, with comma", "delta \"quoted\""};
    QTest::newRow("empty in") << "title=in.()" << QStringList{};
    QTest::newRow("is null") << "word_count=is.null" << QStringList{"alpha", "delta \"quoted\""};
    QTest::newRow("not is null") << "word_count=not.is.null"
                                 << QStringList{"beta, with comma", "gamma"};
    QTest::newRow("gt") << "word_count=gt.1" << QStringList{"beta, with comma"};
    QTest::newRow("ilike") << "title=ilike.*AMM*" << QStringList{"gamma"};
    QTest::newRow("upper-case uuid") << "id=eq.__ID2__" << QStringList{"gamma"};
    QTest::newRow("or") << "or=(title.eq.gamma,word_count.is.null)"
                        << QStringList{"alpha", "gamma", "delta \"quoted\""};
    QTest::newRow("and inside or")
        << "or=(word_count.gt.2,and(category.eq.note,word_count.is.null))"
        << QStringList{"beta, with comma", "delta \"quoted\""};
    QTest::newRow("not or") << "not.or=(word_count.is.null,title.eq.gamma)"
                            << QStringList{"beta, with comma"};
    QTest::newRow("quoted values in a tree")
        << "or=(title.eq.%22beta,%20with%20comma%22,title.eq.%22delta%20%5C%22quoted%5C%22%22)"
        << QStringList{"beta, with comma", "delta \"quoted\""};
    // The rows after "beta" in the order created_at, id: how a paged read asks for its next page.
    QTest::newRow("rows after a row")
        << "or=(created_at.gt.%222025-01-02T10:00:00.111%2B00:00%22,"
           "and(created_at.eq.%222025-01-02T10:00:00.111%2B00:00%22,id.gt.%22__ID1__%22))"
        << QStringList{"gamma", "delta \"quoted\""};
}

void RestSemanticsTest::filters()
{
    QFETCH(QString, query);
    QFETCH(QStringList, titles);
    query.replace(QLatin1String("__ID2__"), ids_[2].toUpper());
    query.replace(QLatin1String("__ID1__"), ids_[1]);
    const HttpResult r = client_->rest(
        "GET",
        "vault_documents?select=title&order=created_at.asc&user_id=eq." + user_.id + "&" + query,
        &user_);
    QVERIFY2(r.status == 200, r.body.constData());
    QStringList got;
    for (const QJsonValue& v : r.array())
        got.append(v.toObject().value("title").toString());
    QCOMPARE(got, titles);
}

void RestSemanticsTest::orderPutsNullsWhereAsked()
{
    auto titles = [&](const QString& order) {
        QStringList got;
        for (const QJsonValue& v :
             client_->rest("GET", "vault_documents?select=title,word_count&order=" + order, &user_)
                 .array())
            got.append(v.toObject().value("title").toString());
        return got;
    };
    QCOMPARE(titles("word_count.desc.nullslast,created_at.asc"),
             (QStringList{"beta, with comma", "gamma", "alpha", "delta \"quoted\""}));
    QCOMPARE(titles("word_count.asc.nullsfirst,created_at.desc"),
             (QStringList{"delta \"quoted\"", "alpha", "gamma", "beta, with comma"}));
    QCOMPARE(titles("created_at.desc").first(), QStringLiteral("delta \"quoted\""));
    const HttpResult limited = client_->rest(
        "GET", "vault_documents?select=title&order=created_at.asc&limit=2&offset=1", &user_);
    QCOMPARE(limited.array().size(), 2);
    QCOMPARE(limited.array()[0].toObject().value("title").toString(),
             QStringLiteral("beta, with comma"));
    // Timestamps come back in UTC with microseconds, as the hosted API writes them.
    const QString created =
        client_->rest("GET", "vault_documents?select=created_at&id=eq." + ids_[1], &user_)
            .array()[0]
            .toObject()
            .value("created_at")
            .toString();
    QCOMPARE(created, QStringLiteral("2025-01-02T10:00:00.111+00:00"));
}

// The bytes of an answer, not only what they parse to: clients of the hosted API see PostgreSQL's
// own JSON text, spacing between rows included.
void RestSemanticsTest::answersAreTheDatabasesJsonByteForByte_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("single");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("range");
    QTest::newRow("rows")
        << QByteArray("GET") << "select=title,word_count,tags&order=created_at.asc" << QByteArray()
        << false << 200
        << QByteArray("[{\"title\":\"alpha\",\"word_count\":null,\"tags\":[]}, \n "
                      "{\"title\":\"beta, with comma\",\"word_count\":3,\"tags\":[]}, \n "
                      "{\"title\":\"gamma\",\"word_count\":1,\"tags\":[]}, \n "
                      "{\"title\":\"delta \\\"quoted\\\"\",\"word_count\":null,\"tags\":[]}]")
        << QByteArray("0-3/*");
    QTest::newRow("rows from an offset")
        << QByteArray("GET") << "select=title&order=created_at.asc&limit=2&offset=1" << QByteArray()
        << false << 200
        << QByteArray("[{\"title\":\"beta, with comma\"}, \n {\"title\":\"gamma\"}]")
        << QByteArray("1-2/*");
    QTest::newRow("no rows") << QByteArray("GET") << "select=title&title=eq.none" << QByteArray()
                             << false << 200 << QByteArray("[]") << QByteArray("*/*");
    QTest::newRow("one object") << QByteArray("GET") << "select=title,word_count&title=eq.gamma"
                                << QByteArray() << true << 200
                                << QByteArray("{\"title\":\"gamma\",\"word_count\":1}")
                                << QByteArray("0-0/*");
    QTest::newRow("rows of an update")
        << QByteArray("PATCH") << "select=title,source&title=eq.gamma"
        << QByteArray(R"({"source":"exact"})") << false << 200
        << QByteArray("[{\"title\":\"gamma\",\"source\":\"exact\"}]") << QByteArray("0-0/*");
}

void RestSemanticsTest::answersAreTheDatabasesJsonByteForByte()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, query);
    QFETCH(QByteArray, body);
    QFETCH(bool, single);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, range);
    QList<QPair<QByteArray, QByteArray>> headers = {{"Prefer", "return=representation"}};
    if (single)
        headers.append(
            qMakePair(QByteArray("Accept"), QByteArray("application/vnd.pgrst.object+json")));
    const HttpResult r = client_->rest(method, "vault_documents?" + query, &user_, body, headers);
    QCOMPARE(r.status, status);
    QCOMPARE(r.body, answer);
    QCOMPARE(r.header("Content-Range"), range);
}

// "Prefer: count=exact": the Content-Range tells how many rows the read matched, and a read that
// answers part of them says so with 206.
void RestSemanticsTest::countedReadsTellTheRowsMatched_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("range");
    QTest::newRow("all") << "" << 200 << QByteArray("0-3/4");
    QTest::newRow("a part") << "&limit=2&offset=1" << 206 << QByteArray("1-2/4");
    QTest::newRow("filtered") << "&word_count=is.null" << 200 << QByteArray("0-1/2");
    QTest::newRow("none") << "&title=eq.none" << 200 << QByteArray("*/0");
}

void RestSemanticsTest::countedReadsTellTheRowsMatched()
{
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(QByteArray, range);
    const HttpResult r =
        client_->rest("GET", "vault_documents?select=title&order=created_at.asc" + query, &user_,
                      {}, {{"Prefer", "count=exact"}});
    QCOMPARE(r.status, status);
    QCOMPARE(r.header("Content-Range"), range);
}

void RestSemanticsTest::singleRowAnswersExactlyOneOr406()
{
    const QPair<QByteArray, QByteArray> single{"Accept", "application/vnd.pgrst.object+json"};
    const HttpResult one =
        client_->rest("GET", "vault_documents?select=title&id=eq." + ids_[0], &user_, {}, {single});
    QCOMPARE(one.status, 200);
    QCOMPARE(one.object().value("title").toString(), QStringLiteral("alpha"));

    for (const QString& query : {QStringLiteral("vault_documents?select=title"),
                                 QStringLiteral("vault_documents?select=title&title=eq.none")}) {
        const HttpResult many = client_->rest("GET", query, &user_, {}, {single});
        QCOMPARE(many.status, 406);
        QCOMPARE(many.object().value("code").toString(), QStringLiteral("PGRST116"));
    }

    // An insert asked for one row returns it; a mutation that hits several rows is undone.
    const HttpResult created = client_->rest(
        "POST", "vault_folders?select=*", &user_,
        GatewayClient::json(QJsonObject{{"user_id", user_.id.toUpper()}, {"name", "Work"}}),
        {single, {"Prefer", "return=representation"}});
    QCOMPARE(created.status, 201);
    QCOMPARE(created.object().value("name").toString(), QStringLiteral("Work"));
    QVERIFY(!created.object().value("id").toString().isEmpty());
    QVERIFY(created.object().value("parent_id").isNull());

    const HttpResult renamed =
        client_->rest("PATCH", "vault_documents?category=eq.note", &user_, R"({"source":"bulk"})",
                      {single, {"Prefer", "return=representation"}});
    QCOMPARE(renamed.status, 406);
    QCOMPARE(
        client_->rest("GET", "vault_documents?select=id&source=eq.bulk", &user_).array().size(), 0);
}

void RestSemanticsTest::upsertMergesOrIgnoresDuplicates()
{
    const QString id = GatewayClient::newId();
    const QJsonObject first{{"id", id},
                            {"user_id", user_.id.toUpper()},
                            {"title", "Draft"},
                            {"last_updated", "2025-02-01T08:00:00.000Z"},
                            {"thinking_phase", "llm"}};
    const QPair<QByteArray, QByteArray> merge{"Prefer", "resolution=merge-duplicates"};
    QCOMPARE(
        client_->rest("POST", "conversations", &user_, GatewayClient::json(first), {merge}).status,
        201);
    // Without "thinking_phase" the merge keeps the stored value.
    const QJsonObject second{{"id", id},
                             {"user_id", user_.id.toUpper()},
                             {"title", "Final"},
                             {"last_updated", "2025-02-02T08:00:00.000Z"}};
    QCOMPARE(
        client_->rest("POST", "conversations", &user_, GatewayClient::json(second), {merge}).status,
        201);
    QJsonObject row =
        client_->rest("GET", "conversations?id=eq." + id, &user_).array()[0].toObject();
    QCOMPARE(row.value("title").toString(), QStringLiteral("Final"));
    QCOMPARE(row.value("thinking_phase").toString(), QStringLiteral("llm"));

    QCOMPARE(client_
                 ->rest("POST", "conversations", &user_,
                        GatewayClient::json(QJsonObject{
                            {"id", id}, {"user_id", user_.id.toUpper()}, {"title", "Ignored"}}),
                        {{"Prefer", "resolution=ignore-duplicates"}})
                 .status,
             201);
    QCOMPARE(client_->rest("GET", "conversations?id=eq." + id, &user_)
                 .array()[0]
                 .toObject()
                 .value("title")
                 .toString(),
             QStringLiteral("Final"));
    // A plain insert of the same key is a conflict.
    QCOMPARE(client_->rest("POST", "conversations", &user_, GatewayClient::json(second)).status,
             409);

    // The profile upsert of onboarding, twice, by its key "id".
    const QJsonObject profile{{"id", user_.id.toUpper()},
                              {"user_role", "Freelancer"},
                              {"preferred_tools", QJsonArray{"ChatGPT"}},
                              {"updated_at", "2025-03-01T00:00:00Z"}};
    QCOMPARE(client_
                 ->rest("POST", "user_profiles", &user_, GatewayClient::json(profile),
                        {merge, {"Prefer", "return=representation"}})
                 .status,
             201);
    QJsonObject changed = profile;
    changed.insert("user_role", "Marketer");
    const HttpResult again =
        client_->rest("POST", "user_profiles?on_conflict=id", &user_, GatewayClient::json(changed),
                      {{"Prefer", "resolution=merge-duplicates,return=representation"}});
    QCOMPARE(again.status, 201);
    QCOMPARE(again.array()[0].toObject().value("user_role").toString(), QStringLiteral("Marketer"));
}

void RestSemanticsTest::badInput_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::newRow("malformed json")
        << QByteArray("POST") << "prompt_history" << QByteArray("{\"id\":") << 400 << "PGRST102";
    QTest::newRow("body of a scalar")
        << QByteArray("POST") << "prompt_history" << QByteArray("42") << 400 << "PGRST102";
    QTest::newRow("unknown column in body") << QByteArray("POST") << "vault_folders"
                                            << QByteArray(R"({"nope":1})") << 400 << "PGRST204";
    QTest::newRow("unknown column in select")
        << QByteArray("GET") << "vault_folders?select=id,nope" << QByteArray() << 400 << "42703";
    QTest::newRow("unknown filter column")
        << QByteArray("GET") << "vault_folders?nope=eq.1" << QByteArray() << 400 << "42703";
    QTest::newRow("unknown operator")
        << QByteArray("GET") << "vault_folders?name=regex.x" << QByteArray() << 400 << "PGRST100";
    QTest::newRow("filter without operator")
        << QByteArray("GET") << "vault_folders?name=abc" << QByteArray() << 400 << "PGRST100";
    QTest::newRow("unterminated in") << QByteArray("GET") << "vault_folders?name=in.(a,%22b)"
                                     << QByteArray() << 400 << "PGRST100";
    QTest::newRow("unbalanced tree")
        << QByteArray("GET") << "vault_folders?or=(name.eq.a,and(name.eq.b)" << QByteArray() << 400
        << "PGRST100";
    QTest::newRow("unknown column in a tree")
        << QByteArray("GET") << "vault_folders?or=(name.eq.a,nope.eq.b)" << QByteArray() << 400
        << "42703";
    QTest::newRow("empty tree") << QByteArray("GET") << "vault_folders?and=()" << QByteArray()
                                << 400 << "PGRST100";
    QTest::newRow("tree nested too deep") << QByteArray("GET")
                                          << "vault_folders?or=(" + QString("or(").repeated(40) +
                                                 "name.eq.a" + QString(")").repeated(41)
                                          << QByteArray() << 400 << "PGRST100";
    QTest::newRow("bad order") << QByteArray("GET") << "vault_folders?order=name.sideways"
                               << QByteArray() << 400 << "PGRST100";
    QTest::newRow("bad limit") << QByteArray("GET") << "vault_folders?limit=-1" << QByteArray()
                               << 400 << "PGRST100";
    QTest::newRow("bad uuid value")
        << QByteArray("GET") << "vault_folders?id=eq.not-a-uuid" << QByteArray() << 400 << "22P02";
    QTest::newRow("embedded resource")
        << QByteArray("GET") << "vault_folders?select=*,vault_documents(*)" << QByteArray() << 400
        << "PGRST100";
    QTest::newRow("unknown table")
        << QByteArray("GET") << "secrets" << QByteArray() << 404 << "PGRST205";
    QTest::newRow("other schema") << QByteArray("GET") << "auth.users" << QByteArray() << 404
                                  << "PGRST205";
    QTest::newRow("delete without filter")
        << QByteArray("DELETE") << "vault_folders" << QByteArray() << 400 << "21000";
    QTest::newRow("update without filter") << QByteArray("PATCH") << "vault_folders"
                                           << QByteArray(R"({"name":"x"})") << 400 << "21000";
    QTest::newRow("not null violated") << QByteArray("POST") << "vault_folders"
                                       << QByteArray(R"({"name":null})") << 400 << "23502";
    QTest::newRow("empty object") << QByteArray("POST") << "vault_folders" << QByteArray("{}")
                                  << 400 << "23502";
    QTest::newRow("thousands of columns")
        << QByteArray("GET") << "vault_folders?select=id" + QString(",name").repeated(2000)
        << QByteArray() << 400 << "PGRST100";
    QTest::newRow("unknown function")
        << QByteArray("POST") << "rpc/pg_sleep" << QByteArray("{}") << 404 << "PGRST202";
}

void RestSemanticsTest::badInput()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    const HttpResult r = client_->rest(method, path, &user_, body);
    QVERIFY2(r.status == status, r.body.constData());
    QCOMPARE(r.object().value("code").toString(), code);
    QVERIFY(!r.object().value("message").toString().isEmpty());
}

void RestSemanticsTest::valuesNeverBecomeSql()
{
    // Quotes and statement text in values and keys are data, never SQL.
    QCOMPARE(client_->rest("GET", "vault_documents?select=id&title=eq.x'%20or%20'1'='1", &user_)
                 .array()
                 .size(),
             0);
    QCOMPARE(
        client_->rest("GET", "vault_documents?select=id;drop%20table%20vault_documents", &user_)
            .status,
        400);
    QCOMPARE(client_->rest("GET", "vault_documents?order=created_at;delete", &user_).status, 400);
    const HttpResult r = client_->rest("POST", "vault_folders", &user_,
                                       R"({"user_id":")" + user_.id.toUtf8() +
                                           R"(","name":"'); drop table vault_folders; --"})",
                                       {{"Prefer", "return=representation"}});
    QCOMPARE(r.status, 201);
    QCOMPARE(r.array()[0].toObject().value("name").toString(),
             QStringLiteral("'); drop table vault_folders; --"));

    // Oversized bodies are refused before they reach the database.
    const QByteArray huge = "{\"name\":\"" + QByteArray(11 * 1024 * 1024, 'x') + "\"}";
    QCOMPARE(client_->rest("POST", "vault_folders", &user_, huge).status, 413);
}

QTEST_GUILESS_MAIN(RestSemanticsTest)
#include "RestSemanticsTest.moc"
