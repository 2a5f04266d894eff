#include "VaultSeed.h"

#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <cstdio>

namespace zered::testsupport {

namespace {

struct Reply
{
    int status = 0;
    QJsonValue json;
};

class Gateway
{
public:
    Gateway(QUrl base, QString anonKey)
        : base_(std::move(base))
        , anonKey_(std::move(anonKey))
    {}

    QString bearer;

    Reply send(const QByteArray& method, const QString& path, const QJsonValue& body,
               const QByteArray& prefer = {})
    {
        QUrl url = base_;
        url.setPath(url.path() + path.section(QLatin1Char('?'), 0, 0));
        url.setQuery(path.section(QLatin1Char('?'), 1));
        QNetworkRequest request(url);
        request.setTransferTimeout(30000);
        request.setRawHeader("apikey", anonKey_.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (!bearer.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
        if (!prefer.isEmpty())
            request.setRawHeader("Prefer", prefer);
        const QByteArray bytes =
            body.isArray() ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
        QNetworkReply* reply = network_.sendCustomRequest(request, method, bytes);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        Reply out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray answer = reply->readAll();
        const QJsonDocument doc = QJsonDocument::fromJson(answer);
        out.json = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        if (out.status < 200 || out.status >= 300)
            std::fprintf(stderr, "[VaultSeed] %s %s answered %d: %s\n", method.constData(),
                         qPrintable(path), out.status, answer.left(300).constData());
        reply->deleteLater();
        return out;
    }

private:
    QUrl base_;
    QString anonKey_;
    QNetworkAccessManager network_;
};

bool ok(const Reply& reply)
{
    return reply.status >= 200 && reply.status < 300;
}

QString prose(int words, int seed)
{
    static const QStringList vocabulary{
        "context", "prompt",  "the",        "client",    "asked",   "for",       "a",
        "clear",   "summary", "of",         "quarterly", "results", "and",       "next",
        "steps",   "design",  "review",     "notes",     "meeting", "with",      "team",
        "about",   "roadmap", "priorities", "research",  "sources", "interview", "questions",
        "draft",   "outline", "budget",     "launch",    "plan",    "feedback",  "customers"};
    QString text;
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            text += (i % 23 == 0) ? QStringLiteral(".\n") : QStringLiteral(" ");
        text += vocabulary[(i * 7 + seed * 13 + i / 5) % vocabulary.size()];
    }
    return text + QLatin1Char('.');
}

QString id(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces);
}

} // namespace

std::optional<VaultSeed> VaultSeed::create(const QUrl& supabaseUrl, const QString& anonKey,
                                           const QString& tag)
{
    Gateway gateway(supabaseUrl, anonKey);
    VaultSeed seed;
    seed.email = QStringLiteral("%1-%2@example.test")
                     .arg(tag, QUuid::createUuid().toString(QUuid::Id128).left(12));
    seed.password = QStringLiteral("correct horse battery");
    const Reply session =
        gateway.send("POST", QStringLiteral("/auth/v1/signup"),
                     QJsonObject{{"email", seed.email}, {"password", seed.password}});
    if (!ok(session))
        return std::nullopt;
    const QJsonObject s = session.json.toObject();
    seed.userId = s.value("user").toObject().value("id").toString();
    seed.accessToken = s.value("access_token").toString();
    seed.refreshToken = s.value("refresh_token").toString();
    if (seed.userId.isEmpty() || seed.accessToken.isEmpty())
        return std::nullopt;
    gateway.bearer = seed.accessToken;

    // Folders, oldest first.
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-40);
    QJsonArray folders;
    for (const QString& name :
         {QStringLiteral("Work"), QStringLiteral("Personal"), QStringLiteral("Research")}) {
        seed.folderIds.append(QUuid::createUuid());
        folders.append(QJsonObject{
            {"id", id(seed.folderIds.last())},
            {"user_id", seed.userId},
            {"name", name},
            {"created_at", start.addSecs(seed.folderIds.size()).toString(Qt::ISODateWithMs)}});
    }
    if (!ok(gateway.send("POST", QStringLiteral("/rest/v1/vault_folders"), folders)))
        return std::nullopt;

    struct Sample
    {
        QString title;
        QString category;
        std::optional<QString> content;
        QStringList tags;
        int folder; // -1: none
        QString mime;
    };
    const QString longText = prose(2900, 3); // about 20 KB
    const QList<Sample> samples{
        {"Q3 board update",
         "finance",
         prose(330, 1),
         {"q3", "board", "numbers"},
         0,
         "application/pdf"},
        {"Client onboarding checklist", "project", prose(120, 2), {"clients"}, 0, "text/plain"},
        {"Research interview notes — Café Central",
         "research",
         longText,
         {"interviews", "ux", "paris", "field", "notes", "2026"},
         2,
         "text/markdown"},
        {"Weekend groceries",
         "note",
         QString("Eggs, lemons, basil.\nFlour for the bread.\nCoffee."),
         {},
         1,
         "text/plain"},
        {"Brand moodboard", "image", std::nullopt, {"design", "brand"}, -1, "image/png"},
        {"Contract scan",
         "document",
         QString("Scan (PDF content preview not yet available in this view)"),
         {"legal"},
         0,
         "application/pdf"},
        {"Prompt ideas for the launch",
         "insight",
         prose(60, 4),
         {"launch", "ideas", "marketing", "copy"},
         -1,
         QString()},
        {"Empty draft", "uncategorized", QString(), {}, -1, QString()},
        {"api client snippet",
         "code",
         QString("const client = createClient(url, key);\nawait client.from('notes').select();"),
         {"code"},
         2,
         "text/plain"},
        {"Reading list", "reference", prose(40, 5), {"books"}, 1, QString()},
    };
    QJsonArray documents;
    for (int i = 0; i < samples.size(); ++i) {
        const Sample& sample = samples[i];
        const QUuid docId = QUuid::createUuid();
        seed.documentIds.prepend(docId);
        if (sample.content && sample.content->size() > 15000)
            seed.longTextId = docId;
        QJsonObject row{{"id", id(docId)},
                        {"user_id", seed.userId},
                        {"title", sample.title},
                        {"category", sample.category},
                        {"tags", QJsonArray::fromStringList(sample.tags)},
                        {"created_at", start.addDays(i * 3).toString(Qt::ISODateWithMs)},
                        {"updated_at", start.addDays(i * 3).toString(Qt::ISODateWithMs)}};
        if (sample.content)
            row.insert("content_text", *sample.content);
        if (!sample.mime.isEmpty())
            row.insert("mime_type", sample.mime);
        if (sample.folder >= 0)
            row.insert("folder_id", id(seed.folderIds[sample.folder]));
        documents.append(row);
    }
    // A template: listed by the Templates tab, never by the Vault grid.
    seed.templateId = QUuid::createUuid();
    documents.append(
        QJsonObject{{"id", id(seed.templateId)},
                    {"user_id", seed.userId},
                    {"title", "Weekly status email"},
                    {"category", "template"},
                    {"content_text", "Write a weekly status email for {team} covering {wins}."},
                    {"mime_type", "text/plain"},
                    {"tags", QJsonArray{}},
                    {"source", "saved_from_history"},
                    {"created_at", start.addDays(35).toString(Qt::ISODateWithMs)},
                    {"updated_at", start.addDays(35).toString(Qt::ISODateWithMs)}});
    if (!ok(gateway.send("POST", QStringLiteral("/rest/v1/vault_documents"), documents)))
        return std::nullopt;

    // History rows, some using documents.
    QJsonArray history;
    for (int i = 0; i < 8; ++i) {
        QJsonArray used;
        if (i % 3 == 0)
            used.append(
                QJsonObject{{"id", id(seed.documentIds[i % seed.documentIds.size()])},
                            {"title", samples[samples.size() - 1 - i % samples.size()].title},
                            {"chunks_used", 2}});
        history.append(QJsonObject{
            {"user_id", seed.userId},
            {"original_intent", QStringLiteral("intent %1: ").arg(i + 1) + prose(8, i)},
            {"generated_prompt", prose(60 + 10 * i, i)},
            {"timestamp", QDateTime::currentDateTimeUtc().addDays(-i).toString(Qt::ISODateWithMs)},
            {"input_precision", 40 + 5 * i},
            {"output_precision", 70 + 3 * i},
            {"documents_used", used}});
    }
    if (!ok(gateway.send("POST", QStringLiteral("/rest/v1/prompt_history"), history)))
        return std::nullopt;
    return seed;
}

} // namespace zered::testsupport
