#include "Workflow.h"

#include "Jwt.h"
#include "Multipart.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

namespace zered::localbackend {

namespace {

Reply webhookError(int status, const QString& message)
{
    return Reply::json(status, QJsonObject{{"code", status}, {"message", message}});
}

struct Form
{
    QJsonObject fields;
    bool hasImage = false;
    QString imageName;
    qint64 imageBytes = 0;
};

// The prompt request with an attached image: text parts become fields, JSON-valued fields
// ("documents", "documentIds", "templates") are read back as JSON.
std::optional<Form> parseForm(const Request& request)
{
    const auto parts = parseMultipart(request.header("content-type"), request.body);
    if (!parts)
        return std::nullopt;
    Form form;
    for (const MultipartPart& part : *parts) {
        const QString name = QString::fromUtf8(part.name);
        if (part.filename) {
            form.hasImage = true;
            form.imageName = QString::fromUtf8(*part.filename);
            form.imageBytes = part.content.size();
        } else if (!name.isEmpty()) {
            const QString value = QString::fromUtf8(part.content);
            if (name == QLatin1String("documents") || name == QLatin1String("documentIds") ||
                name == QLatin1String("templates")) {
                const QJsonDocument doc = QJsonDocument::fromJson(part.content);
                form.fields.insert(name,
                                   doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(value));
            } else {
                form.fields.insert(name, value);
            }
        }
    }
    return form;
}

// A copy of value within budget bytes (roughly): long texts cut, containers closed early.
QJsonValue bounded(const QJsonValue& value, qsizetype& budget, bool& cut)
{
    if (value.isString()) {
        QString text = value.toString();
        if (text.size() > Workflow::kMaxKeptText || text.size() > budget) {
            text = text.left(qMax<qsizetype>(0, qMin<qsizetype>(Workflow::kMaxKeptText, budget))) +
                   QChar(0x2026);
            cut = true;
        }
        budget -= text.size();
        return text;
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& item : value.toArray()) {
            if (budget <= 0) {
                cut = true;
                break;
            }
            out.append(bounded(item, budget, cut));
        }
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (budget <= 0) {
                cut = true;
                break;
            }
            budget -= it.key().size();
            out.insert(it.key(), bounded(it.value(), budget, cut));
        }
        return out;
    }
    budget -= 8;
    return value;
}

int wordCount(const QString& text)
{
    return int(text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size());
}

QJsonObject field(const QString& id, const QString& type, const QString& label)
{
    return QJsonObject{{"id", id}, {"type", type}, {"label", label}};
}

} // namespace

void Workflow::record(const QString& kind, const QJsonObject& body)
{
    qsizetype budget = kMaxRecordBytes;
    bool cut = false;
    QJsonObject call{
        {"kind", kind}, {"received_at", isoNow()}, {"body", bounded(body, budget, cut)}};
    if (cut)
        call.insert("truncated", true);
    QMutexLocker lock(&mutex_);
    calls_.append(call);
    while (calls_.size() > kKeptCalls)
        calls_.removeFirst();
}

Reply Workflow::webhook(const Request& request, const QString& token)
{
    const bool isPrompt = constantTimeEquals(token.toUtf8(), context_.promptToken.toUtf8());
    const bool isTree = constantTimeEquals(token.toUtf8(), context_.treeToken.toUtf8());
    if (!isPrompt && !isTree)
        return webhookError(404, QStringLiteral("The requested webhook is not registered."));
    if (request.method != "POST")
        return webhookError(405, QStringLiteral("This webhook only accepts POST"));

    QJsonObject body;
    Form form;
    if (request.header("content-type").startsWith("multipart/form-data")) {
        const auto parsed = parseForm(request);
        if (!parsed)
            return webhookError(400, QStringLiteral("Malformed multipart body"));
        form = *parsed;
        body = form.fields;
    } else {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
        if (parseError.error != QJsonParseError::NoError || !doc.isObject())
            return webhookError(400, QStringLiteral("Body must be a JSON object"));
        body = doc.object();
    }

    if (isTree) {
        if (body.value("document_id").toString().isEmpty() ||
            body.value("user_id").toString().isEmpty())
            return webhookError(400, QStringLiteral("document_id and user_id are required"));
        record(QStringLiteral("tree_index"), body);
        return Reply::json(
            200, QJsonObject{{"status", "indexed"}, {"document_id", body.value("document_id")}});
    }
    if (body.value("type").toString() == QLatin1String("coffre_fort_callback")) {
        // The secret itself is never kept: a hash lets a test check what arrived.
        QJsonObject kept = body;
        const QString secret = body.value("secureValue").toString();
        kept.remove(QStringLiteral("secureValue"));
        kept.insert("secureValueSha256", QString::fromLatin1(sha256Hex(secret.toUtf8())));
        kept.insert("secureValueLength", secret.size());
        record(QStringLiteral("secure_value"), kept);
        if (std::optional<Reply> scripted =
                context_.scripts.nextCallback(body.value("userId").toString()))
            return *scripted;
        return Reply::json(200, QJsonObject{{"status", "received"}});
    }
    if (body.value("warmup").toBool()) {
        record(QStringLiteral("warmup"), body);
        return Reply::json(200, QJsonObject{{"status", "warm"}});
    }
    QJsonObject kept = body;
    if (form.hasImage)
        kept.insert("image",
                    QJsonObject{{"filename", form.imageName}, {"bytes", double(form.imageBytes)}});
    // The main window's chat engine sends a response mode but neither the bar's "documents" nor
    // the onboarding's "skip_clarification", and reads its reply as JSON lines as they arrive.
    const bool isChat = !form.hasImage && body.contains(QLatin1String("response_mode")) &&
                        !body.contains(QLatin1String("documents")) &&
                        !body.contains(QLatin1String("skip_clarification"));
    record(isChat ? QStringLiteral("chat") : QStringLiteral("prompt"), kept);
    if (std::optional<Reply> scripted =
            context_.scripts.nextPrompt(body.value("userId").toString()))
        return *scripted;
    return isChat ? chat(body) : prompt(body, form.hasImage);
}

void Workflow::writePhase(const QString& conversationId, const char* phase)
{
    // The hosted workflow reports its progress on the conversation row; the chat engine's
    // status feed listens for exactly these updates.
    static const QRegularExpression uuid(QStringLiteral(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    if (!uuid.match(conversationId).hasMatch())
        return;
    context_.admin().exec("UPDATE public.conversations SET thinking_phase = $2 WHERE id = $1::uuid",
                          {conversationId.toUtf8(), phase ? Param(QByteArray(phase)) : Param()});
}

void Workflow::reportPhases(const QString& conversationId)
{
    for (const char* phase : {"context_agent", "prompt_agent", "llm"})
        writePhase(conversationId, phase);
}

Reply Workflow::chat(const QJsonObject& body)
{
    const QString message = body.value("message").toString();
    if (message.trimmed().isEmpty())
        return webhookError(400, QStringLiteral("\"message\" is required"));
    const QString conversation = body.value("conversationId").toString();
    QJsonArray documents = body.value("mentioned_documents_content").toArray();
    QJsonArray ids;
    for (const QJsonValue& d : std::as_const(documents))
        ids.append(d.toObject().value("id"));
    for (const QJsonValue& id : body.value("mentioned_documents").toArray())
        ids.append(id);
    QJsonArray templates = body.value("templates").toArray();
    bool french = body.value("language").toString() == QLatin1String("fr");

    QString intent = message;
    QString answers;
    QMutexLocker lock(&mutex_);
    if (pending_.contains(conversation)) {
        // The answers to the questions complete the first message.
        const Pending first = pending_.take(conversation);
        pendingOrder_.removeOne(conversation);
        intent = first.intent;
        answers = message;
        documents = first.documents;
        templates = first.templates;
        ids = first.documentIds;
        french = first.french;
    } else if (wordCount(message) < kShortIntentWords) {
        pending_.insert(conversation, Pending{message, documents, templates, false, ids, french});
        pendingOrder_.removeOne(conversation);
        pendingOrder_.append(conversation);
        while (pending_.size() > kMaxPending && !pendingOrder_.isEmpty())
            pending_.remove(pendingOrder_.takeFirst());
        lock.unlock();
        const QString questions =
            french ? QStringLiteral("Quelques précisions pour affiner votre prompt :\n"
                                    "- [CHOICE:Moi, Un client, Une équipe] Pour qui ?\n"
                                    "- [CHOICE:Professionnel, Amical, Concis] Quel ton ?\n"
                                    "- [SLIDER:50-1000, mots] Longueur de la réponse\n"
                                    "- [TOGGLE] Inclure des exemples ?")
                   : QStringLiteral("A few details will sharpen your prompt:\n"
                                    "- [CHOICE:Myself, A client, A team] Who is it for?\n"
                                    "- [CHOICE:Professional, Friendly, Concise] Which tone?\n"
                                    "- [SLIDER:50-1000, words] Length of the answer\n"
                                    "- [TOGGLE] Include examples?");
        return chatReply(conversation, 35,
                         QJsonObject{{"status", "question"}, {"message", questions}});
    }
    lock.unlock();
    const int clarity = answers.isEmpty() ? 80 : 92;
    const QJsonObject summaryReply =
        QJsonDocument::fromJson(summary(intent, answers, documents, templates, false, french).body)
            .object();
    const QString prompt = summaryReply.value("message").toString() +
                           QStringLiteral("\n\n<clarity_score>%1%</clarity_score>").arg(clarity);
    return chatReply(
        conversation, clarity,
        QJsonObject{{"status", "success"}, {"message", prompt}, {"used_documents", ids}});
}

Reply Workflow::chatReply(const QString& conversationId, int clarity, const QJsonObject& answer)
{
    // A clarity score, one object spread over lines, the answer, then "done": each part after
    // the phase it belongs to has been written to the conversation row.
    const auto phase = [this, conversationId](const char* name) {
        return [this, conversationId, name] { writePhase(conversationId, name); };
    };
    Reply reply;
    reply.headers = {{"Content-Type", "application/x-ndjson; charset=utf-8"}};
    reply.parts = {
        {0, toJson(QJsonObject{{"status", "thinking"}, {"clarity_score", clarity}}) + '\n',
         phase("context_agent")},
        {kChatPartMs, "{\n  \"status\": \"thinking\",\n  \"step\": \"prompt_agent\"\n}\n",
         phase("prompt_agent")},
        {kChatPartMs, toJson(answer) + '\n', phase("llm")},
        {kChatPartMs, toJson(QJsonObject{{"status", "done"}}) + '\n', phase(nullptr)},
    };
    return reply;
}

Reply Workflow::prompt(const QJsonObject& body, bool hasImage)
{
    const QString message = body.value("message").toString();
    if (message.trimmed().isEmpty())
        return webhookError(400, QStringLiteral("\"message\" is required"));
    const QString conversation = body.value("conversationId").toString();
    const bool french = body.value("language").toString() == QLatin1String("fr");
    const QJsonArray documents = body.value("documents").toArray();
    const QJsonArray templates = body.value("templates").toArray();
    const QVariant skipValue = body.value("skip_clarification").toVariant();
    const bool skip = skipValue.toBool() || skipValue.toString() == QLatin1String("true");
    reportPhases(conversation);

    QMutexLocker lock(&mutex_);
    if (pending_.contains(conversation)) {
        // The follow-up of a question form: its answers (or a skip) complete the first intent.
        const Pending first = pending_.take(conversation);
        pendingOrder_.removeOne(conversation);
        lock.unlock();
        QJsonArray docs = first.documents;
        for (const QJsonValue& d : documents)
            docs.append(d);
        return summary(first.intent, skip ? QString() : message, docs,
                       templates.isEmpty() ? first.templates : templates,
                       hasImage || first.hasImage, french);
    }
    if (!skip && wordCount(message) < kShortIntentWords) {
        pending_.insert(conversation, Pending{message, documents, templates, hasImage});
        pendingOrder_.removeOne(conversation);
        pendingOrder_.append(conversation);
        while (pending_.size() > kMaxPending && !pendingOrder_.isEmpty())
            pending_.remove(pendingOrder_.takeFirst());
        lock.unlock();
        QJsonObject length = field("length", "slider",
                                   french ? QStringLiteral("Longueur de la réponse")
                                          : QStringLiteral("Length of the answer"));
        length.insert("min", 50);
        length.insert("max", 1000);
        length.insert("unit", french ? QStringLiteral("mots") : QStringLiteral("words"));
        QJsonObject audience =
            field("audience", "single_choice",
                  french ? QStringLiteral("Pour qui ?") : QStringLiteral("Who is it for?"));
        audience.insert("options", french ? QJsonArray{"Moi", "Un client", "Une équipe"}
                                          : QJsonArray{"Myself", "A client", "A team"});
        QJsonObject tone =
            field("tone", "single_choice",
                  french ? QStringLiteral("Quel ton ?") : QStringLiteral("Which tone?"));
        tone.insert("options", french ? QJsonArray{"Professionnel", "Amical", "Concis"}
                                      : QJsonArray{"Professional", "Friendly", "Concise"});
        const QJsonArray fields{audience, tone, length,
                                field("examples", "toggle",
                                      french ? QStringLiteral("Inclure des exemples ?")
                                             : QStringLiteral("Include examples?")),
                                field("details", "text",
                                      french
                                          ? QStringLiteral("Un détail à ne pas oublier ?")
                                          : QStringLiteral("Anything the prompt must mention?"))};
        return Reply::json(
            200,
            QJsonObject{{"status", "question"},
                        {"render_type", "interactive_form"},
                        {"message",
                         french ? QStringLiteral("Quelques précisions pour affiner votre prompt :")
                                : QStringLiteral("A few details will sharpen your prompt:")},
                        {"data", QJsonObject{{"fields", fields}}}});
    }
    lock.unlock();
    return summary(message, QString(), documents, templates, hasImage, french);
}

Reply Workflow::summary(const QString& intent, const QString& answers, const QJsonArray& documents,
                        const QJsonArray& templates, bool hasImage, bool french)
{
    QStringList understood{(french ? QStringLiteral("Objectif : ") : QStringLiteral("Goal: ")) +
                           intent.trimmed()};
    QStringList included{french ? QStringLiteral("Votre demande") : QStringLiteral("Your request")};
    QStringList assumptions;
    QString prompt = (french ? QStringLiteral("Agis comme un expert. Tâche : ")
                             : QStringLiteral("Act as an expert assistant. Task: ")) +
                     intent.trimmed() + QLatin1Char('\n');
    if (!answers.trimmed().isEmpty()) {
        const QString a = answers.trimmed();
        understood.append((french ? QStringLiteral("Précisions : ") : QStringLiteral("Details: ")) +
                          a);
        included.append(french ? QStringLiteral("Vos réponses") : QStringLiteral("Your answers"));
        prompt += (french ? QStringLiteral("Précisions : ") : QStringLiteral("Details: ")) + a +
                  QLatin1Char('\n');
    } else {
        assumptions.append(french ? QStringLiteral("Aucune précision supplémentaire n'a été donnée")
                                  : QStringLiteral("No further details were given"));
    }
    QJsonArray used;
    if (!documents.isEmpty()) {
        prompt += french ? QStringLiteral("Contexte tiré des documents :\n")
                         : QStringLiteral("Context from the documents:\n");
        for (const QJsonValue& value : documents) {
            const QJsonObject d = value.toObject();
            const QString title = d.value("title").toString();
            const QString snippet = d.value("content").toString().simplified().left(160);
            prompt += QStringLiteral("- ") + title +
                      (snippet.isEmpty() ? QString() : QStringLiteral(": ") + snippet) +
                      QLatin1Char('\n');
            QJsonObject ref{{"id", d.value("id").toString()}, {"title", title}, {"chunks_used", 1}};
            if (!snippet.isEmpty())
                ref.insert("snippet", snippet);
            used.append(ref);
        }
        included.append((french ? QStringLiteral("Documents du Vault : ")
                                : QStringLiteral("Vault documents: ")) +
                        QString::number(documents.size()));
    }
    for (const QJsonValue& value : templates) {
        const QJsonObject t = value.toObject();
        prompt += (french ? QStringLiteral("Modèle « ") : QStringLiteral("Template \"")) +
                  t.value("title").toString() +
                  (french ? QStringLiteral(" » : ") : QStringLiteral("\": ")) +
                  t.value("content").toString() + QLatin1Char('\n');
        included.append((french ? QStringLiteral("Modèle : ") : QStringLiteral("Template: ")) +
                        t.value("title").toString());
    }
    if (hasImage) {
        prompt += french ? QStringLiteral("Une image est jointe.\n")
                         : QStringLiteral("An image is attached.\n");
        included.append(french ? QStringLiteral("L'image jointe")
                               : QStringLiteral("The attached image"));
    }
    assumptions.append(french ? QStringLiteral("La réponse est attendue en français")
                              : QStringLiteral("The answer is expected in English"));
    prompt = prompt.trimmed();
    const QJsonObject data{{"response", french ? QStringLiteral("Voici votre prompt.")
                                               : QStringLiteral("Here is your prompt.")},
                           {"prompt", prompt},
                           {"understood", QJsonArray::fromStringList(understood)},
                           {"included", QJsonArray::fromStringList(included)},
                           {"assumptions", QJsonArray::fromStringList(assumptions)},
                           {"documents_used", used}};
    return Reply::json(200, QJsonObject{{"status", "success"},
                                        {"render_type", "prompt_summary"},
                                        {"message", prompt},
                                        {"data", data}});
}

Reply Workflow::admin(const Request& request, const QString& path)
{
    // Loopback peers holding the service key only.
    if (!request.peer.isLoopback() || !constantTimeEquals(request.bearer(), context_.serviceKey))
        return Reply::json(401, QJsonObject{{"message", "service key required"}});
    if (std::optional<Reply> scripted = context_.scripts.admin(request, path))
        return *scripted;
    if (path == QLatin1String("permission-requests") && request.method == "POST") {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
        if (parseError.error != QJsonParseError::NoError || !doc.isObject())
            return Reply::json(400, QJsonObject{{"message", "body must be a JSON object"}});
        const QJsonObject b = doc.object();
        const QJsonValue reason = b.value("reason");
        const DbResult r = context_.admin().exec(
            "INSERT INTO public.permission_requests (user_id, key_name, reason, status) "
            "VALUES ($1::uuid, $2, $3, coalesce($4, 'pending')) RETURNING "
            "row_to_json(permission_requests)::text",
            {b.value("user_id").toString().toUtf8(),
             b.value("key_name").isString() ? Param(b.value("key_name").toString().toUtf8())
                                            : Param(),
             reason.isString() ? Param(reason.toString().toUtf8()) : Param(),
             b.value("status").isString() ? Param(b.value("status").toString().toUtf8())
                                          : Param()});
        if (!r.ok())
            return Reply::json(r.error->unavailable() ? 503 : 400,
                               QJsonObject{{"message", r.error->message},
                                           {"code", QString::fromLatin1(r.error->sqlState)}});
        return Reply::raw(201, r.value(0, 0), "application/json; charset=utf-8");
    }
    if (path == QLatin1String("auth-settings") &&
        (request.method == "GET" || request.method == "PUT")) {
        // The switch of e-mail confirmation at sign-up: {"confirm_signups": true | false}.
        if (request.method == "PUT") {
            const QJsonValue confirm =
                QJsonDocument::fromJson(request.body).object().value("confirm_signups");
            if (!confirm.isBool())
                return Reply::json(
                    400, QJsonObject{{"message", "confirm_signups must be true or false"}});
            const DbResult r = context_.admin().exec(
                "UPDATE localbackend.auth_settings SET confirm_signups = $1",
                {confirm.toBool() ? QByteArray("true") : QByteArray("false")});
            if (!r.ok())
                return Reply::json(r.error->unavailable() ? 503 : 500,
                                   QJsonObject{{"message", r.error->message}});
        }
        const DbResult r =
            context_.admin().exec("SELECT confirm_signups FROM localbackend.auth_settings");
        if (!r.ok())
            return Reply::json(r.error->unavailable() ? 503 : 500,
                               QJsonObject{{"message", r.error->message}});
        return Reply::json(200, QJsonObject{{"confirm_signups", r.value(0, 0) == "t"}});
    }
    if (path == QLatin1String("webhook-calls") && request.method == "GET") {
        const QString kind = request.queryValue(QStringLiteral("kind"));
        QJsonArray out;
        QMutexLocker lock(&mutex_);
        for (const QJsonValue& call : std::as_const(calls_)) {
            if (kind.isEmpty() || call.toObject().value("kind").toString() == kind)
                out.append(call);
        }
        return Reply::json(200, out);
    }
    if (path == QLatin1String("webhook-calls") && request.method == "DELETE") {
        QMutexLocker lock(&mutex_);
        calls_ = QJsonArray();
        pending_.clear();
        pendingOrder_.clear();
        context_.scripts.clear();
        return Reply::empty(204);
    }
    if (path == QLatin1String("mail") && request.method == "GET") {
        QJsonArray out;
        const QDir dir(QDir(context_.dataDir).filePath(QStringLiteral("mail")));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                out.append(
                    QJsonObject{{"name", name}, {"content", QString::fromUtf8(f.readAll())}});
        }
        return Reply::json(200, out);
    }
    return Reply::json(404, QJsonObject{{"message", "Not found"}});
}

} // namespace zered::localbackend
