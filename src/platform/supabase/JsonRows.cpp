#include "platform/supabase/JsonRows.h"

#include "model/Error.h"
#include "model/PackedText.h"

#include <QJsonDocument>

#include <algorithm>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zered {

namespace {

[[noreturn]] void invalid()
{
    throw Error(Error::Kind::Decoding, QStringLiteral("The server's reply is not valid JSON."));
}

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The first byte at or after `p` that a string's scan must look at: a quote, a backslash, a
// control character or a byte of a multi-byte UTF-8 sequence. Long runs of plain text are passed
// sixteen bytes at a time.
const char* nextSpecial(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    // Signed: bytes from 0x80 on are negative, so one comparison finds them and the controls.
    const __m128i belowSpace = _mm_set1_epi8(0x20);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                         _mm_cmplt_epi8(v, belowSpace));
        if (const int mask = _mm_movemask_epi8(hit))
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end) {
        const auto c = uchar(*p);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
            return p;
        ++p;
    }
    return end;
}

// The end of the quoted string whose text begins at `p` (a quote ends it; a backslash escapes
// the next byte), and whether it holds an escape. Only for bytes already checked: it looks at
// quotes and backslashes alone.
const char* skipCheckedString(const char* p, const char* end, bool* escaped = nullptr)
{
    for (;;) {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const int mask = _mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
            if (mask) {
                p += __builtin_ctz(unsigned(mask));
                break;
            }
            p += 16;
        }
#endif
        while (p < end && *p != '"' && *p != '\\')
            ++p;
        if (p >= end || *p == '"')
            return p;
        if (escaped)
            *escaped = true;
        p += 2; // the backslash and the byte it escapes
    }
}

// Checks the JSON text of an answer and finds its rows.
class Checker
{
public:
    Checker(const char* begin, const char* end)
        : start_(begin)
        , p_(begin)
        , end_(end)
    {}

    // The rows' spans, as offsets from the beginning.
    template <class Found>
    void rows(Found found)
    {
        // A byte order mark is taken as Qt's reader takes it.
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0)
            p_ += 3;
        skipSpace();
        if (peek() != '[')
            invalid();
        list(']', [&] {
            if (peek() != '{')
                invalid();
            const char* row = p_;
            value(0);
            found(row - start_, p_ - start_);
        });
        skipSpace();
        if (p_ != end_)
            invalid();
    }

private:
    char peek() const { return p_ < end_ ? *p_ : '\0'; }
    void expect(char c)
    {
        if (peek() != c)
            invalid();
        ++p_;
    }
    void skipSpace()
    {
        while (p_ < end_ && isSpace(*p_))
            ++p_;
    }

    // An object's members or an array's elements, each read by `item`, from the opening bracket
    // to `close`.
    template <class Item>
    void list(char close, Item item)
    {
        ++p_;
        skipSpace();
        if (peek() == close) {
            ++p_;
            return;
        }
        for (;;) {
            item();
            skipSpace();
            if (peek() != ',')
                break;
            ++p_;
            skipSpace();
        }
        expect(close);
    }

    void value(int depth)
    {
        // As deep as Qt's reader goes.
        if (depth > 1024)
            invalid();
        switch (peek()) {
        case '{':
            list('}', [&] {
                if (peek() != '"')
                    invalid();
                string();
                skipSpace();
                expect(':');
                skipSpace();
                value(depth + 1);
            });
            return;
        case '[':
            list(']', [&] { value(depth + 1); });
            return;
        case '"':
            string();
            return;
        case 't':
            literal("true");
            return;
        case 'f':
            literal("false");
            return;
        case 'n':
            literal("null");
            return;
        default:
            number();
        }
    }

    void literal(const char* word)
    {
        const size_t size = std::strlen(word);
        if (size_t(end_ - p_) < size || std::memcmp(p_, word, size) != 0)
            invalid();
        p_ += size;
    }

    void digits()
    {
        if (!(peek() >= '0' && peek() <= '9'))
            invalid();
        while (peek() >= '0' && peek() <= '9')
            ++p_;
    }

    void number()
    {
        const char* start = p_;
        if (peek() == '-')
            ++p_;
        if (peek() == '0')
            ++p_;
        else
            digits();
        if (peek() == '.') {
            ++p_;
            digits();
        }
        if (peek() == 'e' || peek() == 'E') {
            ++p_;
            if (peek() == '+' || peek() == '-')
                ++p_;
            digits();
        }
        // A number no double holds (1e999, 1e-999) is refused, as Qt's reader refuses it.
        double value = 0;
        if (std::from_chars(start, p_, value).ec == std::errc::result_out_of_range)
            invalid();
    }

    // From the opening quote to past the closing one.
    void string()
    {
        ++p_;
        for (;;) {
            p_ = nextSpecial(p_, end_);
            if (p_ >= end_)
                invalid();
            const auto c = uchar(*p_);
            if (c == '"') {
                ++p_;
                return;
            }
            if (c == '\\') {
                escape();
                continue;
            }
            if (c < 0x20)
                invalid();
            utf8Sequence();
        }
    }

    void escape()
    {
        ++p_;
        switch (peek()) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            ++p_;
            return;
        case 'u':
            if (end_ - p_ < 5)
                invalid();
            for (int i = 1; i <= 4; ++i) {
                if (hexDigit(p_[i]) < 0)
                    invalid();
            }
            p_ += 5;
            return;
        default:
            invalid();
        }
    }

    // A multi-byte UTF-8 sequence: no overlong form, no surrogate, nothing past U+10FFFF.
    void utf8Sequence()
    {
        const auto* s = reinterpret_cast<const uchar*>(p_);
        const qsizetype left = end_ - p_;
        const auto continuation = [&](qsizetype i) { return i < left && (s[i] & 0xC0) == 0x80; };
        if (s[0] >= 0xC2 && s[0] <= 0xDF) {
            if (!continuation(1))
                invalid();
            p_ += 2;
        } else if (s[0] >= 0xE0 && s[0] <= 0xEF) {
            if (!continuation(1) || !continuation(2))
                invalid();
            if ((s[0] == 0xE0 && s[1] < 0xA0) || (s[0] == 0xED && s[1] >= 0xA0))
                invalid();
            p_ += 3;
        } else if (s[0] >= 0xF0 && s[0] <= 0xF4) {
            if (!continuation(1) || !continuation(2) || !continuation(3))
                invalid();
            if ((s[0] == 0xF0 && s[1] < 0x90) || (s[0] == 0xF4 && s[1] >= 0x90))
                invalid();
            p_ += 4;
        } else {
            invalid();
        }
    }

    const char* start_;
    const char* p_;
    const char* end_;
};

// Past the value (already checked) that begins at `p`.
const char* skipCheckedValue(const char* p, const char* end)
{
    if (*p == '"')
        return skipCheckedString(p + 1, end) + 1;
    if (*p == '{' || *p == '[') {
        int depth = 0;
        while (p < end) {
            const char c = *p;
            if (c == '"') {
                p = skipCheckedString(p + 1, end) + 1;
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return p + 1;
            }
            ++p;
        }
        return end;
    }
    while (p < end && !isSpace(*p) && *p != ',' && *p != '}' && *p != ']')
        ++p;
    return p;
}

void appendUtf8(QByteArray& out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

char16_t hex4(const char* p)
{
    return char16_t((hexDigit(p[0]) << 12) | (hexDigit(p[1]) << 8) | (hexDigit(p[2]) << 4) |
                    hexDigit(p[3]));
}

// Reads a checked string's text between its quotes, handing each run of plain UTF-8 to `run` and
// each escaped UTF-16 unit to `unit` (an escaped surrogate pair comes as its two units).
template <class Run, class Unit>
void unescape(const char* p, const char* end, Run run, Unit unit)
{
    while (p < end) {
        const char* slash = static_cast<const char*>(std::memchr(p, '\\', size_t(end - p)));
        if (!slash) {
            run(p, end);
            return;
        }
        if (slash > p)
            run(p, slash);
        const char kind = slash[1];
        p = slash + 2;
        switch (kind) {
        case 'b':
            unit(u'\b');
            break;
        case 'f':
            unit(u'\f');
            break;
        case 'n':
            unit(u'\n');
            break;
        case 'r':
            unit(u'\r');
            break;
        case 't':
            unit(u'\t');
            break;
        case 'u':
            unit(hex4(p));
            p += 4;
            break;
        default: // '"', '\\', '/'
            unit(char16_t(kind));
        }
    }
}

bool keyIs(const char* key, qsizetype size, bool escaped, QLatin1StringView wanted)
{
    // Column names are plain ASCII: their bytes are compared as they are. Any other key is
    // compared as text (its UTF-8 against the Latin-1 asked for).
    const bool plain =
        !escaped && std::all_of(key, key + size, [](char c) { return uchar(c) < 0x80; });
    if (plain)
        return size == wanted.size() && std::memcmp(key, wanted.data(), size_t(size)) == 0;
    return JsonField(JsonField::Type::String, key, key + size, escaped).toString() == wanted;
}

} // namespace

// ---- field --------------------------------------------------------------------------------

QString JsonField::toString() const
{
    if (type_ != Type::String)
        return {};
    if (!escaped_)
        return PackedText::decodeUtf8(QByteArrayView(begin_, end_ - begin_));
    QString out;
    out.reserve(end_ - begin_);
    unescape(
        begin_, end_,
        [&out](const char* b, const char* e) {
            out.append(PackedText::decodeUtf8(QByteArrayView(b, e - b)));
        },
        [&out](char16_t u) { out.append(QChar(u)); });
    return out;
}

QByteArray JsonField::toUtf8() const
{
    if (type_ != Type::String)
        return {};
    if (!escaped_)
        return QByteArray(begin_, end_ - begin_);
    QByteArray out;
    out.reserve(end_ - begin_);
    // A lone surrogate, which UTF-8 cannot hold, becomes what Qt's own conversion makes of it.
    constexpr char32_t lone = U'?';
    char16_t high = 0;
    const auto flushHigh = [&] {
        if (high) {
            appendUtf8(out, lone);
            high = 0;
        }
    };
    unescape(
        begin_, end_,
        [&](const char* b, const char* e) {
            flushHigh();
            out.append(b, e - b);
        },
        [&](char16_t u) {
            if (QChar::isHighSurrogate(u)) {
                flushHigh();
                high = u;
            } else if (QChar::isLowSurrogate(u)) {
                appendUtf8(out, high ? QChar::surrogateToUcs4(high, u) : lone);
                high = 0;
            } else {
                flushHigh();
                appendUtf8(out, u);
            }
        });
    flushHigh();
    return out;
}

double JsonField::toDouble() const
{
    if (type_ != Type::Number)
        return 0;
    // Whole numbers that fit read as integers first, as Qt's reader keeps them (so "-0" is 0).
    qint64 whole = 0;
    const auto [wholeEnd, wholeError] = std::from_chars(begin_, end_, whole);
    if (wholeError == std::errc() && wholeEnd == end_)
        return double(whole);
    double value = 0;
    std::from_chars(begin_, end_, value);
    return value;
}

QJsonValue JsonField::toJsonValue() const
{
    switch (type_) {
    case Type::Undefined:
        return QJsonValue(QJsonValue::Undefined);
    case Type::Null:
        return QJsonValue(QJsonValue::Null);
    case Type::Bool:
        return QJsonValue(toBool());
    case Type::Number: {
        qint64 whole = 0;
        const auto [wholeEnd, wholeError] = std::from_chars(begin_, end_, whole);
        if (wholeError == std::errc() && wholeEnd == end_)
            return QJsonValue(whole);
        return QJsonValue(toDouble());
    }
    case Type::String:
        return QJsonValue(toString());
    // Most rows' lists are empty: those need no reader.
    case Type::Array:
        if (end_ - begin_ == 2)
            return QJsonArray();
        return QJsonDocument::fromJson(QByteArray::fromRawData(begin_, end_ - begin_)).array();
    case Type::Object:
        if (end_ - begin_ == 2)
            return QJsonObject();
        return QJsonDocument::fromJson(QByteArray::fromRawData(begin_, end_ - begin_)).object();
    }
    return {};
}

// ---- row ----------------------------------------------------------------------------------

JsonRow::JsonRow(const char* begin, const char* end)
    : begin_(begin)
    , end_(end)
{
    // Checked already: only where each member lies is looked for.
    const char* p = begin + 1;
    for (;;) {
        while (isSpace(*p) || *p == ',')
            ++p;
        if (*p == '}')
            return;
        const char* key = p + 1;
        bool keyEscaped = false;
        const char* keyEnd = skipCheckedString(key, end, &keyEscaped);
        p = keyEnd + 1;
        while (isSpace(*p) || *p == ':')
            ++p;
        JsonField field;
        const char* valueEnd;
        if (*p == '"') {
            bool escaped = false;
            valueEnd = skipCheckedString(p + 1, end, &escaped) + 1;
            field = JsonField(JsonField::Type::String, p + 1, valueEnd - 1, escaped);
            members_.append(Member{key, keyEnd - key, keyEscaped, field});
            p = valueEnd;
            continue;
        }
        valueEnd = skipCheckedValue(p, end);
        switch (*p) {
        case '{':
            field = JsonField(JsonField::Type::Object, p, valueEnd);
            break;
        case '[':
            field = JsonField(JsonField::Type::Array, p, valueEnd);
            break;
        case 't':
        case 'f':
            field = JsonField(JsonField::Type::Bool, p, valueEnd);
            break;
        case 'n':
            field = JsonField(JsonField::Type::Null, p, valueEnd);
            break;
        default:
            field = JsonField(JsonField::Type::Number, p, valueEnd);
        }
        members_.append(Member{key, keyEnd - key, keyEscaped, field});
        p = valueEnd;
    }
}

JsonField JsonRow::value(QLatin1StringView key) const
{
    for (qsizetype i = members_.size() - 1; i >= 0; --i) {
        const Member& m = members_[i];
        if (keyIs(m.key, m.keySize, m.keyEscaped, key))
            return m.value;
    }
    return {};
}

QJsonObject JsonRow::toObject() const
{
    return QJsonDocument::fromJson(QByteArray::fromRawData(begin_, end_ - begin_)).object();
}

// ---- rows ---------------------------------------------------------------------------------

JsonRows JsonRows::parse(QByteArray body)
{
    JsonRows rows;
    const qsizetype chunk = 0;
    Checker(body.constData(), body.constData() + body.size())
        .rows([&](qsizetype begin, qsizetype end) {
            rows.rows_.append(Span{chunk, begin, end});
        });
    rows.chunks_.append(std::move(body));
    return rows;
}

JsonRow JsonRows::row(qsizetype index) const
{
    const Span& span = rows_.at(index);
    const char* data = chunks_.at(span.chunk).constData();
    return JsonRow(data + span.begin, data + span.end);
}

void JsonRows::append(const JsonRows& more)
{
    const qsizetype first = chunks_.size();
    chunks_.append(more.chunks_);
    rows_.reserve(rows_.size() + more.rows_.size());
    for (const Span& span : more.rows_)
        rows_.append(Span{first + span.chunk, span.begin, span.end});
}

void JsonRows::removeRows(const QList<bool>& drop)
{
    QList<Span> kept;
    kept.reserve(rows_.size());
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (!drop.value(i))
            kept.append(rows_[i]);
    }
    rows_ = std::move(kept);
}

QJsonArray JsonRows::toJsonArray() const
{
    QByteArray joined("[");
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const Span& span = rows_[i];
        if (i > 0)
            joined.append(',');
        joined.append(chunks_[span.chunk].constData() + span.begin, span.end - span.begin);
    }
    joined.append(']');
    return QJsonDocument::fromJson(joined).array();
}

} // namespace zered
