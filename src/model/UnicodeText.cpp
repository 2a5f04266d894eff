#include "model/UnicodeText.h"

#include <QTextBoundaryFinder>

namespace zered::unicode {

namespace {
// Below U+0300 nothing extends a preceding character (no Extend, ZWJ or SpacingMark), and below
// U+0600 nothing is a Prepend that would cling to the following one.
constexpr char16_t kFirstExtending = 0x0300;
constexpr char16_t kFirstPrepend = 0x0600;

qsizetype codePointStartBefore(QStringView text, qsizetype pos)
{
    qsizetype start = pos - 1;
    if (start > 0 && text[start].isLowSurrogate() && text[start - 1].isHighSurrogate())
        --start;
    return start;
}

qsizetype codePointEndAfter(QStringView text, qsizetype pos)
{
    qsizetype end = pos + 1;
    if (end < text.size() && text[pos].isHighSurrogate() && text[end].isLowSurrogate())
        ++end;
    return end;
}
} // namespace

bool isSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QList<QStringView> split(QStringView text, bool (*isSeparator)(QChar))
{
    QList<QStringView> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isSeparator(text[i])) {
            out.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    out.append(text.sliced(start));
    return out;
}

QString trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

QString withoutQuestionMarks(QStringView text)
{
    QString out = text.toString();
    out.remove(u'?');
    return out;
}

qsizetype characterCount(QStringView text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString leftCharacters(QStringView text, qsizetype count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        end = next;
    }
    return text.first(end).toString();
}

bool isCharacterBoundary(QStringView text, qsizetype pos)
{
    if (pos <= 0 || pos >= text.size())
        return pos == 0 || pos == text.size();
    const char16_t before = text[pos - 1].unicode();
    const char16_t after = text[pos].unicode();
    if (after < kFirstExtending && before < kFirstPrepend && !(before == u'\r' && after == u'\n'))
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    finder.setPosition(pos);
    return finder.isAtBoundary();
}

bool isStandaloneAscii(QStringView text, qsizetype pos)
{
    const qsizetype size = text.size();
    const bool clearBefore = pos == 0 || text[pos - 1].unicode() < kFirstPrepend;
    const bool clearAfter = pos + 1 == size || text[pos + 1].unicode() < kFirstExtending;
    if (clearBefore && clearAfter)
        return true;
    // Only the code point on each side can join a printable ASCII character, so a small window
    // answers exactly what a finder over the whole text would.
    const qsizetype from = pos == 0 ? 0 : codePointStartBefore(text, pos);
    const qsizetype to = pos + 1 == size ? size : codePointEndAfter(text, pos + 1);
    const QStringView window = text.sliced(from, to - from);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window.data(), window.size());
    finder.setPosition(pos - from);
    if (!finder.isAtBoundary())
        return false;
    finder.setPosition(pos - from + 1);
    return finder.isAtBoundary();
}

qsizetype indexOfCharacter(QStringView text, char16_t c, qsizetype from)
{
    for (qsizetype i = text.indexOf(QChar(c), from); i >= 0; i = text.indexOf(QChar(c), i + 1)) {
        if (isStandaloneAscii(text, i))
            return i;
    }
    return -1;
}

bool startsWithCharacters(QStringView text, QStringView prefix)
{
    return text.startsWith(prefix) && isCharacterBoundary(text, prefix.size());
}

} // namespace zered::unicode
