#include "model/StreamingParserService.h"

#include "model/UnicodeText.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace zered {

namespace {
// The position of the brace that closes the object opened at `open`, or -1 when the text ends
// first. Works on user-perceived characters: a quote, brace or backslash that a combining mark
// clings to is an ordinary character.
qsizetype closingBrace(QStringView text, qsizetype open)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    const qsizetype size = text.size();
    for (qsizetype i = open; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (escaped) {
            // The rest of an escaped character cluster cannot be a standalone quote or brace,
            // so skipping its first code unit is enough.
            escaped = false;
            continue;
        }
        if (inString) {
            if (c == u'\\') {
                if (unicode::isStandaloneAscii(text, i))
                    escaped = true;
            } else if (c == u'"') {
                if (unicode::isStandaloneAscii(text, i))
                    inString = false;
            }
            continue;
        }
        if (c == u'"') {
            if (unicode::isStandaloneAscii(text, i))
                inString = true;
        } else if (c == u'{') {
            if (unicode::isStandaloneAscii(text, i))
                ++depth;
        } else if (c == u'}') {
            if (unicode::isStandaloneAscii(text, i) && --depth == 0)
                return i;
        }
    }
    return -1;
}
} // namespace

std::optional<StreamingParserService::Extraction>
StreamingParserService::extractFirstJSONObject(QStringView text)
{
    // A loop, not a retry by recursion: a reply made of many invalid candidates must neither
    // exhaust the stack nor be rescanned.
    qsizetype from = 0;
    while (true) {
        const qsizetype open = unicode::indexOfCharacter(text, u'{', from);
        if (open < 0)
            return std::nullopt;
        const qsizetype close = closingBrace(text, open);
        if (close < 0)
            return std::nullopt;
        QJsonParseError error{};
        const QJsonDocument doc =
            QJsonDocument::fromJson(text.sliced(open, close - open + 1).toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject())
            return Extraction{doc.object(), text.sliced(close + 1).toString()};
        from = close + 1;
    }
}

} // namespace zered
