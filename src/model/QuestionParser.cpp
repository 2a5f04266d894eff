#include "model/QuestionParser.h"

#include "model/NumberText.h"
#include "model/UnicodeText.h"

#include <array>

namespace zered {

namespace {
using unicode::trimmed;
using unicode::withoutQuestionMarks;

const QString kToggleTag = QStringLiteral("[TOGGLE]");
const QString kChoiceTag = QStringLiteral("[CHOICE:");
const QString kSliderTag = QStringLiteral("[SLIDER:");

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

QList<QStringView> lines(QStringView text)
{
    return unicode::split(text, isLineBreak);
}

InteractiveElement element(const QString& id, InteractiveElementType type, const QString& label)
{
    InteractiveElement e;
    e.id = id;
    e.type = type;
    e.label = label;
    return e;
}

// Inner text and label of "[CHOICE:inner] label" and "[SLIDER:inner] label".
struct TagParts
{
    QStringView inner;
    QString label;
};

std::optional<TagParts> tagParts(QStringView body, qsizetype tagLength)
{
    const qsizetype close = unicode::indexOfCharacter(body, u']', tagLength);
    if (close < 0)
        return std::nullopt;
    return TagParts{body.sliced(tagLength, close - tagLength),
                    withoutQuestionMarks(trimmed(body.sliced(close + 1)))};
}

QStringList nonEmptyTrimmedPieces(QStringView text, QChar separator)
{
    QStringList out;
    for (QStringView piece : text.split(separator)) {
        QString t = trimmed(piece);
        if (!t.isEmpty())
            out.append(std::move(t));
    }
    return out;
}

// Openings are compared on the lower-cased body in composed form, so a decomposed "è" still
// matches.
const std::array<QStringView, 30> kYesNoOpenings{
    u"do you",          u"is this",      u"is it",
    u"are you",         u"can you",      u"should",
    u"would you",       u"confirm",      u"est-ce",
    u"as-tu",           u"avez-vous",    u"voulez-vous",
    u"peux-tu",         u"faut-il",      u"confirmer",
    u"\u00BFquieres",   u"\u00BFtienes", u"\u00BFes",
    u"\u00BFest\u00E1", u"\u00BFpuedes", u"hast du",
    u"haben sie",       u"ist es",       u"m\u00F6chten sie",
    u"kannst du",       u"vuoi",         u"hai",
    u"\u00E8",          u"puoi",         u"volete",
};

const std::array<QStringView, 4> kOrNotPhrases{u" or not", u" ou non", u" o no", u" oder nicht"};

const std::array<QStringView, 8> kOrSeparators{u", or ", u", ou ", u", o ", u", oder ",
                                               u" or ",  u" ou ",  u" o ",  u" oder "};

constexpr qsizetype kMaxInlineOptionLength = 29;
constexpr qsizetype kMaxInlineOptionWords = 4;
} // namespace

std::optional<QStringList> splitOptionList(QStringView text)
{
    QString t = withoutQuestionMarks(text);
    for (QStringView separator : kOrSeparators)
        t.replace(separator.toString(), QStringLiteral(", "), Qt::CaseInsensitive);
    QStringList pieces = nonEmptyTrimmedPieces(t, u',');
    if (pieces.size() < 2)
        return std::nullopt;
    return pieces;
}

std::optional<QStringList> extractInlineOptions(QStringView body)
{
    // Options after a colon may be as long as they like.
    if (const qsizetype colon = body.indexOf(u':'); colon >= 0) {
        if (auto options = splitOptionList(body.sliced(colon + 1)))
            return options;
    }
    // Without one, only short options make a choice, or any question with "or" would.
    const auto options = splitOptionList(trimmed(withoutQuestionMarks(body)));
    if (!options)
        return std::nullopt;
    for (const QString& option : *options) {
        if (unicode::characterCount(option) > kMaxInlineOptionLength ||
            option.count(u' ') + 1 > kMaxInlineOptionWords)
            return std::nullopt;
    }
    return options;
}

std::optional<InteractiveElement> parseTaggedQuestion(QStringView body, const QString& id)
{
    if (unicode::startsWithCharacters(body, kToggleTag)) {
        const QString label = withoutQuestionMarks(trimmed(body.sliced(kToggleTag.size())));
        return element(id, InteractiveElementType::Toggle, label);
    }
    if (unicode::startsWithCharacters(body, kChoiceTag)) {
        const auto parts = tagParts(body, kChoiceTag.size());
        if (!parts)
            return std::nullopt;
        const QStringList options = nonEmptyTrimmedPieces(parts->inner, u',');
        if (options.isEmpty() || parts->label.isEmpty())
            return std::nullopt;
        InteractiveElement e = element(id,
                                       options.size() <= 3 ? InteractiveElementType::SingleChoice
                                                           : InteractiveElementType::MultiChoice,
                                       parts->label);
        e.options = options;
        return e;
    }
    if (unicode::startsWithCharacters(body, kSliderTag)) {
        const auto parts = tagParts(body, kSliderTag.size());
        if (!parts || parts->label.isEmpty())
            return std::nullopt;
        const QList<QStringView> pieces = parts->inner.split(u',');
        const QList<QStringView> range = pieces.first().split(u'-');
        double min = 0;
        double max = 100;
        if (range.size() == 2) {
            min = readDecimal(trimmed(range[0])).value_or(0);
            max = readDecimal(trimmed(range[1])).value_or(100);
        }
        // A reversed or empty range is kept as written (span <= 100 gives step 1): views clamp.
        const double span = max - min;
        InteractiveElement e = element(id, InteractiveElementType::Slider, parts->label);
        e.min = min;
        e.max = max;
        e.step = span > 1000 ? 100 : span > 100 ? 10 : 1;
        if (pieces.size() >= 2)
            e.unit = trimmed(pieces[1]);
        return e;
    }
    return std::nullopt;
}

std::optional<InteractiveElement> inferYesNoQuestion(QStringView body, const QString& id)
{
    const QString lower = body.toString().toLower().normalized(QString::NormalizationForm_C);
    bool yesNo = false;
    for (QStringView opening : kYesNoOpenings) {
        if (unicode::startsWithCharacters(lower, opening)) {
            yesNo = true;
            break;
        }
    }
    for (qsizetype i = 0; !yesNo && i < qsizetype(kOrNotPhrases.size()); ++i)
        yesNo = lower.contains(kOrNotPhrases[i]);
    if (!yesNo || extractInlineOptions(body))
        return std::nullopt;
    return element(id, InteractiveElementType::Toggle, trimmed(withoutQuestionMarks(body)));
}

std::optional<QList<InteractiveElement>> parseBulletQuestions(QStringView text)
{
    if (!text.contains(u'[') || !text.contains(u']'))
        return std::nullopt;
    QList<InteractiveElement> elements;
    for (QStringView rawLine : lines(text)) {
        const QString line = trimmed(rawLine);
        if (!unicode::startsWithCharacters(line, u"- "))
            continue;
        const QString body = trimmed(QStringView(line).sliced(2));
        const QString id = QStringLiteral("q%1").arg(elements.size());
        if (auto e = parseTaggedQuestion(body, id)) {
            elements.append(std::move(*e));
        } else if (auto toggle = inferYesNoQuestion(body, id)) {
            elements.append(std::move(*toggle));
        } else if (auto options = extractInlineOptions(body)) {
            const qsizetype colon = body.indexOf(u':');
            const QStringView head = colon >= 0 ? QStringView(body).first(colon) : body;
            InteractiveElement choice = element(id, InteractiveElementType::SingleChoice,
                                                trimmed(withoutQuestionMarks(head)));
            choice.options = std::move(*options);
            elements.append(std::move(choice));
        }
    }
    if (elements.isEmpty())
        return std::nullopt;
    return elements;
}

} // namespace zered
