#include "model/PackedText.h"

#include <QStringDecoder>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zered {

namespace {

// UTF-16 units of valid UTF-8: one per byte that starts a character, two for a character past
// U+FFFF (whose first byte is 0xF0 or more).
qsizetype utf16Size(const QByteArray& utf8)
{
    const auto* s = reinterpret_cast<const uchar*>(utf8.constData());
    const qsizetype n = utf8.size();
    qsizetype units = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: continuation bytes (0x80-0xBF) and four-byte starts (0xF0 on)
    // found with signed comparisons, counted per lane (a lane takes at most 255 before it is
    // summed).
    const __m128i belowContinuation = _mm_set1_epi8(char(0xC0));
    const __m128i fourByteStart = _mm_set1_epi8(char(0xEF));
    const __m128i zero = _mm_setzero_si128();
    units = n;
    while (i + 16 <= n) {
        __m128i continuations = zero;
        __m128i wide = zero;
        for (int block = 0; block < 255 && i + 16 <= n; ++block, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            continuations = _mm_sub_epi8(continuations, _mm_cmplt_epi8(v, belowContinuation));
            wide = _mm_sub_epi8(
                wide, _mm_and_si128(_mm_cmpgt_epi8(v, fourByteStart), _mm_cmplt_epi8(v, zero)));
        }
        const auto sum = [zero](__m128i lanes) {
            const __m128i halves = _mm_sad_epu8(lanes, zero);
            return qsizetype(_mm_cvtsi128_si64(halves) +
                             _mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves)));
        };
        units += sum(wide) - sum(continuations);
    }
    units -= n - i;
#endif
    for (; i < n; ++i)
        units += (s[i] & 0xC0) != 0x80 ? (s[i] >= 0xF0 ? 2 : 1) : 0;
    return units;
}

} // namespace

PackedText::PackedText(const QString& text)
    : PackedText(QStringView(text))
{}

PackedText::PackedText(QStringView text)
    : utf8_(text.toUtf8())
    , size_(text.size())
{
    // A lone surrogate becomes something else in UTF-8: count what is held.
    if (size_ != utf8_.size())
        size_ = utf16Size(utf8_);
}

PackedText::PackedText(const char16_t* text)
    : PackedText(QStringView(text))
{}

PackedText::PackedText(const char* text)
    : PackedText(QString::fromUtf8(text))
{}

PackedText PackedText::fromUtf8(QByteArray utf8)
{
    PackedText text;
    text.size_ = utf16Size(utf8);
    text.utf8_ = std::move(utf8);
    return text;
}

QString PackedText::decodeUtf8(QByteArrayView utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                     QStringConverter::Flag::Stateless);
    return decoder(utf8);
}

QString PackedText::left(qsizetype units) const
{
    if (units >= size_)
        return toString();
    if (isAscii())
        return QString::fromLatin1(utf8_.constData(), units);
    // Enough bytes for `units` units, then cut back to a character boundary.
    qsizetype bytes = std::min(utf8_.size(), units * 3);
    while (bytes < utf8_.size() && (uchar(utf8_[bytes]) & 0xC0) == 0x80)
        --bytes;
    QString text = decodeUtf8(QByteArrayView(utf8_.constData(), bytes));
    if (text.size() > units) {
        text.truncate(units);
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

} // namespace zered
