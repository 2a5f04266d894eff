#include "conversation/MarkdownText.h"

#include "model/UnicodeText.h"

#include <QRegularExpression>

#include <vector>

namespace zered {

namespace {

// Inline runs stay within a line: they never cross any kind of line break, not only "\n".
bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case 0x0B:
    case u'\f':
    case u'\r':
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

const QRegularExpression& numberedItem()
{
    // Digits and white space in the Unicode sense, as the notes' other editors read them.
    static const QRegularExpression re(QStringLiteral("^(\\d+)\\.\\s+"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// The value of a run of digits; 0 when it does not fit or holds digits other than 0 to 9.
qint64 numberValue(QStringView digits)
{
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, 10);
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return 0;
    return ok ? value : 0;
}

struct Prefix
{
    QStringView marker;
    MarkdownBlock::Kind kind;
    int level;
    bool checked;
};

// First match wins, so the longer markers come before the ones they start with.
constexpr Prefix kPrefixes[] = {
    {u"### ", MarkdownBlock::Kind::Header, 3, false},
    {u"## ", MarkdownBlock::Kind::Header, 2, false},
    {u"# ", MarkdownBlock::Kind::Header, 1, false},
    {u"- [ ] ", MarkdownBlock::Kind::Checkbox, 0, false},
    {u"- [x] ", MarkdownBlock::Kind::Checkbox, 0, true},
    {u"- [X] ", MarkdownBlock::Kind::Checkbox, 0, true},
    {u"- ", MarkdownBlock::Kind::Bullet, 0, false},
};

MarkdownBlock classify(const QString& line, int index)
{
    MarkdownBlock block;
    block.line = index;
    for (const Prefix& p : kPrefixes) {
        if (unicode::startsWithCharacters(line, p.marker)) {
            block.kind = p.kind;
            block.level = p.level;
            block.checked = p.checked;
            block.text = line.mid(p.marker.size());
            return block;
        }
    }
    if (const auto m = numberedItem().match(line); m.hasMatch()) {
        block.kind = MarkdownBlock::Kind::NumberedItem;
        block.number = numberValue(m.capturedView(1));
        block.text = line.mid(m.capturedEnd(0));
        return block;
    }
    if (line == u"---" || line == u"***") {
        block.kind = MarkdownBlock::Kind::Divider;
        return block;
    }
    block.kind = MarkdownBlock::Kind::Text;
    block.text = line;
    return block;
}

void appendRun(QList<StyledRun>& runs, QString text, StyledRun::Style style)
{
    if (!text.isEmpty())
        runs.append({std::move(text), style});
}

} // namespace

QList<MarkdownBlock> parseMarkdown(const QString& content)
{
    QList<MarkdownBlock> blocks;
    const QStringList lines = content.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = unicode::trimmed(lines.at(i));
        if (!line.isEmpty())
            blocks.append(classify(line, i));
    }
    return blocks;
}

QList<StyledRun> styledText(const QString& text)
{
    // Runs are found left to right: the first "**" that closes later on its line (the nearest
    // closing pair, its text not empty) anywhere in the rest is bold, and only with no bold left
    // the first "*" that closes is italic; an italic run before a bold one stays plain, asterisks
    // and all. Where each run starts and closes is worked out once for the whole text, in one
    // pass from its end: looking for the next run in the rest again at every run took minutes
    // on a long line of asterisks.
    QList<StyledRun> runs;
    const qsizetype n = text.size();
    // Text that is not well-formed UTF-16 has never been styled: shown as written.
    if (!QStringView(text).isValidUtf16()) {
        appendRun(runs, text, StyledRun::Style::Plain);
        return runs;
    }
    const auto star = [&](qsizetype i) { return i < n && text.at(i) == u'*'; };
    const auto pair = [&](qsizetype i) { return star(i) && star(i + 1); };

    // For each position: the next line break, "**" and "*" at or after it (n for none), then
    // where the first bold and italic run opening at or after it close (n for none).
    std::vector<qsizetype> nextBreak(n + 1, n), nextPair(n + 1, n), nextStar(n + 1, n);
    std::vector<qsizetype> boldOpen(n + 1, n), italicOpen(n + 1, n);
    for (qsizetype i = n - 1; i >= 0; --i) {
        nextBreak[i] = isLineBreak(text.at(i)) ? i : nextBreak[i + 1];
        nextPair[i] = pair(i) ? i : nextPair[i + 1];
        nextStar[i] = star(i) ? i : nextStar[i + 1];
    }
    const auto boldClose = [&](qsizetype open) {
        const qsizetype close = open + 3 <= n ? nextPair[open + 3] : n;
        return close < n && nextBreak[open + 2] >= close ? close : n;
    };
    const auto italicClose = [&](qsizetype open) {
        const qsizetype close = open + 2 <= n ? nextStar[open + 2] : n;
        return close < n && nextBreak[open + 1] >= close ? close : n;
    };
    for (qsizetype i = n - 1; i >= 0; --i) {
        boldOpen[i] = pair(i) && boldClose(i) < n ? i : boldOpen[i + 1];
        italicOpen[i] = star(i) && italicClose(i) < n ? i : italicOpen[i + 1];
    }

    qsizetype at = 0;
    while (at < n) {
        qsizetype open = boldOpen[at];
        qsizetype end = 0;
        QString marker;
        StyledRun::Style style = StyledRun::Style::Bold;
        if (open < n) {
            end = boldClose(open) + 2;
            marker = QStringLiteral("**");
        } else if (open = italicOpen[at]; open < n) {
            end = italicClose(open) + 1;
            marker = QStringLiteral("*");
            style = StyledRun::Style::Italic;
        } else {
            appendRun(runs, text.mid(at), StyledRun::Style::Plain);
            break;
        }
        appendRun(runs, text.mid(at, open - at), StyledRun::Style::Plain);
        appendRun(runs, text.mid(open, end - open).remove(marker), style);
        at = end;
    }
    return runs;
}

std::optional<QString> toggleCheckbox(const QString& content, int line, bool ticked)
{
    QStringList lines = content.split(QLatin1Char('\n'));
    if (line < 0 || line >= lines.size())
        return std::nullopt;
    QString& target = lines[line];
    qsizetype lead = 0;
    while (lead < target.size() && unicode::isSpace(target.at(lead)))
        ++lead;
    const MarkdownBlock block = classify(unicode::trimmed(target), line);
    if (block.kind != MarkdownBlock::Kind::Checkbox)
        return std::nullopt;
    // "- [ ] " / "- [x] ": the box's brackets stand right after the dash and its space.
    target.replace(lead + 2, 3, ticked ? QStringLiteral("[x]") : QStringLiteral("[ ]"));
    return lines.join(QLatin1Char('\n'));
}

} // namespace zered
