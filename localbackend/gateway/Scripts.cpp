#include "Scripts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>

namespace zered::localbackend {

namespace {

Reply badRequest(const QString& message)
{
    return Reply::json(400, QJsonObject{{"message", message}});
}

std::optional<Reply> scriptedReply(const QJsonValue& value, QString* error)
{
    const QJsonObject o = value.toObject();
    const int status = o.value("status").toInt(200);
    const int delay = o.value("delay_ms").toInt(0);
    if (!value.isObject() || status < 100 || status > 599 || delay < 0 ||
        delay > Scripts::kMaxDelayMs || (o.contains("text") && !o.value("text").isString())) {
        *error = QStringLiteral(
                     "each reply is {\"status\": 100-599, \"body\": JSON or \"text\": string, "
                     "\"delay_ms\": 0-%1}")
                     .arg(Scripts::kMaxDelayMs);
        return std::nullopt;
    }
    Reply reply = o.contains("text")   ? Reply::raw(status, o.value("text").toString().toUtf8(),
                                                    "text/plain; charset=utf-8")
                  : o.contains("body") ? Reply::json(status, o.value("body"))
                                       : Reply::empty(status);
    reply.delayMs = delay;
    return reply;
}

QString faultKey(const QByteArray& method, const QString& path, const QString& userId)
{
    return QString::fromLatin1(method) + QLatin1Char(' ') + path + QLatin1Char(' ') +
           userId.toLower();
}

} // namespace

std::optional<Reply> Scripts::admin(const Request& request, const QString& path)
{
    if (path == QLatin1String("faults") && request.method == "POST")
        return addFault(request);
    const bool prompts = path == QLatin1String("prompt-replies");
    const bool callbacks = path == QLatin1String("callback-replies");
    if ((!prompts && !callbacks && path != QLatin1String("analyze-replies")) ||
        request.method != "POST")
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
    const QJsonObject body = doc.object();
    if (parseError.error != QJsonParseError::NoError || !doc.isObject() ||
        !body.value("replies").isArray())
        return badRequest(QStringLiteral("body must be an object with a \"replies\" array"));
    QList<Reply> replies;
    for (const QJsonValue& value : body.value("replies").toArray()) {
        QString error;
        const std::optional<Reply> reply = scriptedReply(value, &error);
        if (!reply)
            return badRequest(error);
        replies.append(*reply);
    }
    QMutexLocker lock(&mutex_);
    if (prompts || callbacks) {
        (prompts ? prompts_ : callbacks_)[body.value("user_id").toString().toLower()].append(
            replies);
    } else {
        for (const Reply& reply : replies)
            analyses_.append(Analysis{body.value("contains").toString(), reply});
    }
    return Reply::json(200, QJsonObject{{"queued", int(replies.size())}});
}

std::optional<Reply> Scripts::nextFor(QHash<QString, QList<Reply>>& queues, const QString& userId)
{
    QMutexLocker lock(&mutex_);
    for (const QString& key : {userId.toLower(), QString()}) {
        auto it = queues.find(key);
        if (it != queues.end() && !it->isEmpty())
            return it->takeFirst();
    }
    return std::nullopt;
}

std::optional<Reply> Scripts::nextPrompt(const QString& userId)
{
    return nextFor(prompts_, userId);
}

std::optional<Reply> Scripts::nextCallback(const QString& userId)
{
    return nextFor(callbacks_, userId);
}

std::optional<Reply> Scripts::nextAnalysis(const QString& pdfText)
{
    QMutexLocker lock(&mutex_);
    for (qsizetype i = 0; i < analyses_.size(); ++i) {
        if (pdfText.contains(analyses_[i].contains))
            return analyses_.takeAt(i).reply;
    }
    return std::nullopt;
}

Reply Scripts::addFault(const Request& request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString fault = body.value("fault").toString();
    const QString userId = body.value("user_id").toString();
    const QString method = body.value("method").toString();
    const QString target = body.value("path").toString();
    if ((fault != QLatin1String("drop") && fault != QLatin1String("refuse") &&
         fault != QLatin1String("replace")) ||
        userId.isEmpty() || method.isEmpty() || !target.startsWith(QLatin1Char('/')))
        return badRequest(
            QStringLiteral("body must be {\"user_id\", \"method\", \"path\", \"fault\": \"drop\", "
                           "\"refuse\" or \"replace\", \"reply\"}"));
    Fault scripted;
    scripted.drop = fault == QLatin1String("drop");
    scripted.carriedOut = fault == QLatin1String("replace");
    if (!scripted.drop) {
        QString error;
        const std::optional<Reply> reply = scriptedReply(body.value("reply"), &error);
        if (!reply)
            return badRequest(error);
        scripted.reply = *reply;
    }
    QMutexLocker lock(&mutex_);
    faults_[faultKey(method.toUpper().toLatin1(), target, userId)].append(scripted);
    return Reply::json(200, QJsonObject{{"queued", 1}});
}

std::optional<Scripts::Fault> Scripts::nextFault(const QByteArray& method, const QString& path,
                                                 const QString& userId)
{
    if (userId.isEmpty())
        return std::nullopt;
    QMutexLocker lock(&mutex_);
    if (faults_.isEmpty())
        return std::nullopt;
    auto it = faults_.find(faultKey(method, path, userId));
    if (it == faults_.end() || it->isEmpty())
        return std::nullopt;
    return it->takeFirst();
}

void Scripts::clear()
{
    QMutexLocker lock(&mutex_);
    prompts_.clear();
    callbacks_.clear();
    analyses_.clear();
    faults_.clear();
}

} // namespace zered::localbackend
