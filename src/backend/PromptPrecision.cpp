#include "backend/PromptPrecision.h"
#include "model/UnicodeText.h"

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zered {

namespace {

// Code point starting at index i (a lone surrogate reads as U+FFFD, as it would once the text
// had been through any UTF-8 round trip); `width` receives the number of UTF-16 units.
char32_t codePointAt(const QString& s, qsizetype i, qsizetype& width)
{
    const QChar c = s.at(i);
    width = 1;
    if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
        width = 2;
        return QChar::surrogateToUcs4(c, s.at(i + 1));
    }
    if (c.isSurrogate())
        return 0xFFFD;
    return c.unicode();
}

// Characters that never start a grapheme cluster of their own: they glue onto what precedes
// them (Extend, SpacingMark and ZWJ of the grapheme break rules).
bool extendsPrevious(char32_t cp)
{
    if (cp == 0x200D || cp == 0x200C)
        return true;
    if ((cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF))
        return true;
    switch (QChar::category(cp)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

bool hasDecimalDigit(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const ushort u = text.at(i).unicode();
        if (u >= '0' && u <= '9')
            return true;
        qsizetype width;
        const char32_t cp = codePointAt(text, i, width);
        if (cp >= 0x80 && QChar::category(cp) == QChar::Number_DecimalDigit)
            return true;
        i += width;
    }
    return false;
}

} // namespace

qsizetype promptWordCount(const QString& text)
{
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    if (n == 0)
        return 0;

    // Nearly every text has no character from U+0300 on, so nothing can glue onto a space: then a
    // plain count of the starts of runs of non-spaces is exact. The dashboard sums this over the
    // whole history at every read, hence eight units at a time where SSE2 is there.
    qsizetype starts = data[0] != u' ';
    bool mayExtend = data[0] >= 0x300;
    qsizetype pos = 1;
#if defined(__SSE2__)
    {
        const __m128i space = _mm_set1_epi16(0x20);
        const __m128i belowMarks = _mm_set1_epi16(0x2FF);
        __m128i above = _mm_setzero_si128();
        while (pos + 8 <= n) {
            // Per-lane counts of word starts; a lane gains at most one per block, so flushing
            // every 32,767 blocks keeps it within 16 bits.
            __m128i lanes = _mm_setzero_si128();
            const qsizetype blocks = std::min<qsizetype>((n - pos) / 8, 32767);
            for (qsizetype b = 0; b < blocks; ++b, pos += 8) {
                const __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
                const __m128i prev =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos - 1));
                // A unit starts a word when it is not a space and the one before it is; the
                // comparison leaves -1 in such a lane.
                const __m128i start =
                    _mm_andnot_si128(_mm_cmpeq_epi16(cur, space), _mm_cmpeq_epi16(prev, space));
                lanes = _mm_sub_epi16(lanes, start);
                // Unsigned saturating subtraction leaves a non-zero lane only for units above
                // U+02FF.
                above = _mm_or_si128(above, _mm_subs_epu16(cur, belowMarks));
            }
            // Sum the eight 16-bit lanes: pairwise into 32 bits, then the four of those.
            const __m128i pairs = _mm_madd_epi16(lanes, _mm_set1_epi16(1));
            const __m128i halves =
                _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, _MM_SHUFFLE(1, 0, 3, 2)));
            const __m128i total =
                _mm_add_epi32(halves, _mm_shuffle_epi32(halves, _MM_SHUFFLE(2, 3, 0, 1)));
            starts += _mm_cvtsi128_si32(total);
        }
        mayExtend =
            mayExtend || _mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128())) != 0xFFFF;
    }
#endif
    for (; pos < n; ++pos) {
        starts += qsizetype((data[pos] != u' ') & (data[pos - 1] == u' '));
        mayExtend = mayExtend || data[pos] >= 0x300;
    }
    if (!mayExtend)
        return starts;

    qsizetype words = 0;
    bool inWord = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (data[i] == u' ') {
            bool separates = true;
            if (i + 1 < n && data[i + 1] >= 0x300) {
                qsizetype width;
                separates = !extendsPrevious(codePointAt(text, i + 1, width));
            }
            if (separates) {
                inWord = false;
                continue;
            }
        }
        if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

qsizetype promptWordCount(const PackedText& text)
{
    const QByteArray& bytes = text.utf8();
    const auto* s = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n == 0)
        return 0;
    // Characters from U+0300 on begin with a byte of 0xCC or more; without one, nothing can glue
    // onto a space, and the starts of runs of non-spaces are counted byte by byte (a byte inside
    // a character is never a space).
    qsizetype starts = s[0] != ' ';
    bool mayExtend = s[0] >= 0xCC;
    qsizetype pos = 1;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    // Signed: 0xCC and above are -52 to -1.
    const __m128i fromMarks = _mm_set1_epi8(char(0xCB));
    const __m128i zero = _mm_setzero_si128();
    while (pos + 16 <= n && !mayExtend) {
        // Per-lane counts of word starts, summed before a lane could pass 255.
        __m128i lanes = zero;
        __m128i marks = zero;
        for (int block = 0; block < 255 && pos + 16 <= n; ++block, pos += 16) {
            const __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + pos));
            const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + pos - 1));
            lanes = _mm_sub_epi8(
                lanes, _mm_andnot_si128(_mm_cmpeq_epi8(cur, space), _mm_cmpeq_epi8(prev, space)));
            marks = _mm_or_si128(
                marks, _mm_and_si128(_mm_cmpgt_epi8(cur, fromMarks), _mm_cmplt_epi8(cur, zero)));
        }
        const __m128i halves = _mm_sad_epu8(lanes, zero);
        starts += qsizetype(_mm_cvtsi128_si64(halves) +
                            _mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves)));
        mayExtend = _mm_movemask_epi8(marks) != 0;
    }
#endif
    for (; pos < n && !mayExtend; ++pos) {
        starts += qsizetype((s[pos] != ' ') & (s[pos - 1] == ' '));
        mayExtend = s[pos] >= 0xCC;
    }
    if (!mayExtend)
        return starts;
    return promptWordCount(text.toString());
}

double inputPrecisionScore(const QString& intent)
{
    const double w = double(promptWordCount(intent));
    // More than 80 graphemes needs more than 80 UTF-16 units, so short texts skip the segmentation.
    const bool structured = intent.contains(u':') || intent.contains(u',') ||
                            (intent.size() > 80 && unicode::characterCount(intent) > 80);
    const bool figures = hasDecimalDigit(intent);
    const bool money = intent.contains(u'$') || intent.contains(u'\u20AC') || intent.contains(u'%');

    double bonus = 0.0;
    if (structured)
        bonus = bonus + 0.07;
    if (figures)
        bonus = bonus + 0.08;
    if (money)
        bonus = bonus + 0.05;
    double length = w / 30.0;
    if (length > 0.45)
        length = 0.45;
    const double x = (length + bonus) * 100.0;
    return x > 55.0 ? 55.0 : x;
}

double outputPrecisionScore(const QString& prompt)
{
    const double w = double(promptWordCount(prompt));
    double base = w / 150.0;
    if (base > 1.0)
        base = 1.0;

    const QString lower = prompt.toLower();
    static const char16_t* const sectionMarkers[] = {u"context:",       u"objective", u"goal:",
                                                     u"tone:",          u"output:",   u"execution",
                                                     u"main objective", u"step"};
    bool sections = false;
    for (const char16_t* marker : sectionMarkers) {
        if (lower.contains(QStringView(marker))) {
            sections = true;
            break;
        }
    }
    const bool list =
        lower.contains(u"\n-") || lower.contains(u"\n1.") || prompt.contains(u'\u2022');

    double s = base;
    if (sections)
        s = s + 0.12;
    if (list)
        s = s + 0.08;
    const double m = s > 1.0 ? 1.0 : s;

    long long sum = 0;
    int scalars = 0;
    for (qsizetype i = 0; i < prompt.size() && scalars < 30; ++scalars) {
        qsizetype width;
        sum += codePointAt(prompt, i, width);
        i += width;
    }
    const double jitter = double(sum % 15) * 0.33;
    return (m * 14.0 + 76.0) + jitter;
}

int currentStreak(const QList<QDateTime>& timestamps, const QDateTime& now)
{
    std::vector<qint64> instants;
    instants.reserve(size_t(timestamps.size()));
    for (const QDateTime& t : timestamps)
        instants.push_back(t.toMSecsSinceEpoch());
    return currentStreak(std::move(instants), now);
}

int currentStreak(std::vector<qint64> instants, const QDateTime& now)
{
    if (instants.empty())
        return 0;
    // The local date only ever moves forward with the instant, so sorting instants orders the
    // days too; only the days of the streak itself need a time-zone conversion.
    // The history is kept newest first, so this is usually a check rather than a sort.
    if (!std::is_sorted(instants.begin(), instants.end(), std::greater<>()))
        std::sort(instants.begin(), instants.end(), std::greater<>());

    const QDate today = now.toLocalTime().date();
    const QDate yesterday = today.addDays(-1);
    const QDate newest = QDateTime::fromMSecsSinceEpoch(instants.front(), Qt::LocalTime).date();
    if (newest != today && newest != yesterday)
        return 0;

    int streak = 0;
    QDate check = newest;
    size_t i = 0;
    while (i < instants.size()) {
        const qint64 dayStart = check.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
        if (instants[i] < dayStart)
            break;
        ++streak;
        while (i < instants.size() && instants[i] >= dayStart)
            ++i;
        check = check.addDays(-1);
    }
    return streak;
}

} // namespace zered
