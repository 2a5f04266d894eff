#include "Functions.h"

#include "Jwt.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>
#include <cmath>

namespace zered::localbackend {

namespace {

Reply functionError(int status, const QString& message)
{
    return Reply::json(status, QJsonObject{{"error", message}, {"message", message}});
}

QStringList words(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("[\\p{L}\\p{N}]+"));
    QStringList out;
    auto it = re.globalMatch(text.toLower());
    while (it.hasNext())
        out.append(it.next().captured());
    return out;
}

} // namespace

QJsonArray Functions::embedding(const QString& text)
{
    // Feature hashing of the words: similar texts share coordinates, equal texts give equal
    // vectors, and the result is unit length like a model's would be.
    std::vector<double> v(kEmbeddingDimensions, 0.0);
    for (const QString& w : words(text)) {
        const QByteArray h = QCryptographicHash::hash(w.toUtf8(), QCryptographicHash::Sha256);
        // Unsigned throughout: the first byte shifted as an int turned negative for half of
        // all words, and so did the index.
        const quint32 index = qFromBigEndian<quint32>(h.constData()) % kEmbeddingDimensions;
        v[index] += (quint8(h[4]) & 1) ? 1.0 : -1.0;
    }
    double norm = 0;
    for (double x : v)
        norm += x * x;
    norm = std::sqrt(norm);
    QJsonArray out;
    for (double x : v)
        out.append(norm > 0 ? std::round(x / norm * 1e6) / 1e6 : 0.0);
    return out;
}

QJsonObject Functions::analyze(const QString& pdfText)
{
    QString name;
    for (const QString& line : pdfText.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) {
            name = line.trimmed().left(60);
            break;
        }
    }
    const QStringList all = words(pdfText);
    const QSet<QString> present(all.begin(), all.end());
    static const QList<QPair<QString, QStringList>> sectors = {
        {"Finance", {"invoice", "budget", "revenue", "finance", "accounting", "tax", "investment"}},
        {"Technology", {"software", "api", "code", "cloud", "data", "platform", "app"}},
        {"Marketing", {"marketing", "campaign", "brand", "audience", "seo", "social"}},
        {"Health", {"health", "patient", "clinic", "medical", "care"}},
        {"Education", {"course", "student", "school", "training", "learning"}},
        {"Legal", {"contract", "clause", "agreement", "legal", "law"}}};
    QString sector;
    int best = 0;
    for (const auto& [label, keys] : sectors) {
        int hits = 0;
        for (const QString& k : keys)
            hits += present.contains(k) ? 1 : 0;
        if (hits > best) {
            best = hits;
            sector = label;
        }
    }
    const int exclamations = int(pdfText.count(QLatin1Char('!')));
    const bool formal = present.contains(QStringLiteral("hereby")) ||
                        present.contains(QStringLiteral("shall")) ||
                        present.contains(QStringLiteral("pursuant"));
    const QString tone = formal             ? QStringLiteral("Formal")
                         : exclamations > 2 ? QStringLiteral("Enthusiastic")
                                            : QStringLiteral("Neutral");
    static const QSet<QString> stop = {"about", "after", "their",  "there", "these",  "those",
                                       "which", "while", "would",  "could", "should", "other",
                                       "where", "being", "before", "under", "shall"};
    QMap<QString, int> counts;
    for (const QString& w : all) {
        if (w.size() > 4 && !stop.contains(w) && !w.front().isDigit())
            ++counts[w];
    }
    QList<QPair<int, QString>> ranked;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        ranked.append({-it.value(), it.key()});
    std::sort(ranked.begin(), ranked.end());
    QJsonArray topics;
    for (int i = 0; i < ranked.size() && i < 3; ++i)
        topics.append(ranked[i].second);
    QJsonArray constraints;
    static const QRegularExpression sentence(QStringLiteral("[^.!?\\n]+[.!?]?"));
    auto it = sentence.globalMatch(pdfText);
    while (it.hasNext() && constraints.size() < 3) {
        const QString s = it.next().captured().trimmed();
        const QString lower = s.toLower();
        if (lower.contains(QLatin1String("must")) || lower.contains(QLatin1String("deadline")) ||
            lower.contains(QLatin1String("budget")) || lower.contains(QLatin1String("required")))
            constraints.append(s.left(120));
    }
    QJsonObject context{{"name", name}, {"topics", topics}, {"constraints", constraints}};
    if (!sector.isEmpty())
        context.insert("sector", sector);
    context.insert("tone", tone);
    return context;
}

Reply Functions::handle(const Request& request, const QString& name)
{
    const Authenticated who = context_.authenticate(request, false);
    if (who.failure != AuthFailure::None)
        return functionError(401, who.failure == AuthFailure::MissingApiKey
                                      ? QStringLiteral("Missing authorization header")
                                      : QStringLiteral("Invalid JWT"));
    if (request.method != "POST")
        return functionError(405, QStringLiteral("Method not allowed"));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return functionError(400, QStringLiteral("Body must be a JSON object"));
    const QJsonObject body = doc.object();
    if (name == QLatin1String("generate-embedding")) {
        const QString text = body.value("text").toString().trimmed();
        if (text.isEmpty())
            return functionError(400, QStringLiteral("\"text\" must be a non-empty string"));
        return Reply::json(200, QJsonObject{{"embedding", embedding(text)}});
    }
    if (name == QLatin1String("analyze-document")) {
        if (!body.value("pdfText").isString())
            return functionError(400, QStringLiteral("\"pdfText\" must be a string"));
        if (std::optional<Reply> scripted =
                context_.scripts.nextAnalysis(body.value("pdfText").toString()))
            return *scripted;
        const QString result = QString::fromUtf8(toJson(analyze(body.value("pdfText").toString())));
        return Reply::json(200, QJsonObject{{"result", result}});
    }
    return functionError(404, QStringLiteral("Function not found"));
}

} // namespace zered::localbackend
