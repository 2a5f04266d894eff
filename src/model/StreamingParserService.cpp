#include "model/StreamingParserService.h"

#include "model/JsonDecoder.h"
#include "model/UnicodeText.h"

#include <algorithm>

namespace zered {

namespace {
// Sizes below which the consumed front of a pending text is not worth moving.
constexpr qsizetype kCompactAfter = 4096;
} // namespace

std::optional<StreamingParserService::Found> StreamingParserService::resumeScan(QStringView text,
                                                                                Scan& scan)
{
    // Whether a quote, brace or backslash stands as a character of its own depends on the code
    // point after it, so what was decided about the last two code units may change once text is
    // appended: the scan stops short of them for good, and decides them afresh next time.
    const qsizetype size = text.size();
    const qsizetype settled = std::max<qsizetype>(0, size - 2);
    std::optional<Scan> checkpoint;
    Scan s = scan;
    const auto reach = [&](qsizetype pos) {
        if (!checkpoint && pos >= settled) {
            checkpoint = s;
            checkpoint->pos = pos;
        }
    };

    while (true) {
        if (s.open < 0) {
            // Looking for the candidate's "{": a brace a combining mark clings to is none.
            qsizetype open = -1;
            for (qsizetype i = text.indexOf(u'{', s.pos); i >= 0; i = text.indexOf(u'{', i + 1)) {
                reach(i);
                if (unicode::isStandaloneAscii(text, i)) {
                    open = i;
                    break;
                }
            }
            if (open < 0) {
                s.pos = size;
                break;
            }
            s = Scan{open, open, 0, false, false};
        }
        // Counting depth from the candidate's "{" to the brace that closes it.
        qsizetype close = -1;
        for (qsizetype i = s.pos; i < size; ++i) {
            reach(i);
            const char16_t c = text[i].unicode();
            if (s.escaped) {
                // The rest of an escaped character cluster cannot be a standalone quote or
                // brace, so skipping its first code unit is enough.
                s.escaped = false;
                continue;
            }
            if (s.inString) {
                if (c == u'\\') {
                    if (unicode::isStandaloneAscii(text, i))
                        s.escaped = true;
                } else if (c == u'"') {
                    if (unicode::isStandaloneAscii(text, i))
                        s.inString = false;
                }
                continue;
            }
            if (c == u'"') {
                if (unicode::isStandaloneAscii(text, i))
                    s.inString = true;
            } else if (c == u'{') {
                if (unicode::isStandaloneAscii(text, i))
                    ++s.depth;
            } else if (c == u'}') {
                if (unicode::isStandaloneAscii(text, i) && --s.depth == 0) {
                    close = i;
                    break;
                }
            }
        }
        if (close < 0) {
            s.pos = size;
            break;
        }
        if (auto object = json::parseObject(text.sliced(s.open, close - s.open + 1).toUtf8()))
            return Found{std::move(*object), close, s.open};
        // Not JSON: skipped whole, the search goes on after it.
        s = Scan{close + 1};
    }
    scan = checkpoint ? *checkpoint : s;
    return std::nullopt;
}

std::optional<StreamingParserService::Extraction>
StreamingParserService::extractFirstJSONObject(QStringView text)
{
    Scan scan;
    const std::optional<Found> found = resumeScan(text, scan);
    if (!found)
        return std::nullopt;
    return Extraction{found->object, text.sliced(found->close + 1).toString()};
}

void PendingJsonText::append(QStringView text)
{
    buffer_.append(text);
}

std::optional<QJsonObject> PendingJsonText::takeObject()
{
    std::optional<StreamingParserService::Found> found =
        StreamingParserService::resumeScan(text(), scan_);
    if (!found)
        return std::nullopt;
    start_ += found->close + 1;
    scan_ = {};
    // The taken front goes once it outweighs the rest, so moving text stays linear overall.
    if (start_ > kCompactAfter && start_ * 2 > buffer_.size()) {
        buffer_.remove(0, start_);
        start_ = 0;
    }
    return std::move(found->object);
}

} // namespace zered
