#include "onboarding/ExtractedContext.h"

#include "model/JsonDecoder.h"

#include <QJsonObject>

namespace zered {

namespace {

// Words are delimited by white space only: the first letter of each goes up, the rest down.
QString capitalized(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const QString codePoint = text.mid(i, length);
        if (QChar::isSpace(codePoint.toUcs4().value(0))) {
            out += codePoint;
            wordStart = true;
        } else {
            out += wordStart ? codePoint.toUpper() : codePoint.toLower();
            wordStart = false;
        }
        i += length;
    }
    return out;
}

const QString kDecodingFailure =
    QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");

} // namespace

std::optional<ContextJSON> ContextJSON::decode(const QByteArray& bytes)
{
    const std::optional<QJsonObject> parsed = json::parseObject(bytes);
    if (!parsed)
        return std::nullopt;
    // Every key may be missing or null; one of the wrong type fails the whole context.
    json::Decoder d(*parsed);
    ContextJSON out;
    out.name = d.optString("name");
    out.sector = d.optString("sector");
    out.tone = d.optString("tone");
    out.topics = d.optStringList("topics");
    out.constraints = d.optStringList("constraints");
    if (!d.ok())
        return std::nullopt;
    return out;
}

ExtractedContext ContextJSON::toContext(const QString& fallbackName) const
{
    return ExtractedContext{name.value_or(fallbackName),
                            sector.value_or(OnboardingRequests::undetermined),
                            tone.value_or(OnboardingRequests::undetermined),
                            topics.value_or(QStringList{}), constraints.value_or(QStringList{})};
}

namespace OnboardingRequests {

QString pathExtension(const QString& fileName)
{
    const QString name = fileName.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

QString documentTitle(const QString& fileName)
{
    const QString extension = pathExtension(fileName);
    return extension.isEmpty() ? fileName : fileName.chopped(extension.size() + 1);
}

QString fallbackName(const QString& fileName)
{
    QString name = fileName;
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    name.replace(QLatin1Char('-'), QLatin1Char(' '));
    QStringList pieces = name.split(QLatin1Char('.'));
    pieces.removeLast();
    return capitalized(pieces.join(QLatin1Char('.')));
}

ExtractedContext fallbackContext(const QString& fileName)
{
    return ExtractedContext{fallbackName(fileName), undetermined, undetermined, {}, {}};
}

AnalysisReading readAnalysisReply(const QByteArray& body, const QString& fileName)
{
    const std::optional<QJsonObject> reply = json::parseObject(body);
    const QJsonValue result = reply ? reply->value(QLatin1String("result")) : QJsonValue();
    if (!result.isString())
        return {fallbackContext(fileName), std::nullopt};
    const std::optional<ContextJSON> context = ContextJSON::decode(result.toString().toUtf8());
    if (!context)
        return {fallbackContext(fileName), kDecodingFailure};
    return {context->toContext(fallbackName(fileName)), std::nullopt};
}

namespace {

const QString ellipsis = QStringLiteral("\u2026");

QString shownText(const QString& text)
{
    qsizetype cut = std::min<qsizetype>(text.size(), kShownCharacters);
    // Words as the reveal splits them: at every single blank.
    int blanks = 0;
    for (qsizetype i = 0; i < cut; ++i) {
        if (text.at(i) == QLatin1Char(' ') && ++blanks == kShownWords) {
            cut = i;
            break;
        }
    }
    if (cut >= text.size())
        return text;
    // Never half a surrogate pair.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut).trimmed() + ellipsis;
}

QStringList shownList(const QStringList& items)
{
    QStringList shown;
    for (qsizetype i = 0; i < std::min<qsizetype>(items.size(), kShownItems); ++i)
        shown.append(shownText(items[i]));
    if (items.size() > kShownItems)
        shown.append(ellipsis);
    return shown;
}

} // namespace

ExtractedContext shownContext(const ExtractedContext& context)
{
    return ExtractedContext{shownText(context.name), shownText(context.sector),
                            shownText(context.tone), shownList(context.topics),
                            shownList(context.constraints)};
}

QStringList revealLines(const ExtractedContext& full)
{
    const ExtractedContext context = shownContext(full);
    QStringList lines{QStringLiteral("Detected: ") + context.name};
    if (!context.sector.isEmpty())
        lines.append(QStringLiteral("Sector: ") + context.sector);
    if (!context.tone.isEmpty())
        lines.append(QStringLiteral("Tone: ") + context.tone);
    if (!context.topics.isEmpty())
        lines.append(QStringLiteral("Topics: ") + context.topics.join(QStringLiteral(", ")));
    if (!context.constraints.isEmpty())
        lines.append(QStringLiteral("Constraints: ") +
                     context.constraints.join(QStringLiteral(", ")));
    return lines;
}

} // namespace OnboardingRequests

} // namespace zered
