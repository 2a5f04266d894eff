#include "conversation/MarkdownText.h"

#include "model/UnicodeText.h"

#include <QRegularExpression>

namespace zered {

namespace {

// Inline runs stay within a line: "." stops at every kind of line break, not only at "\n".
const QString kNotLineBreak = QStringLiteral("[^\\n\\x{0B}\\f\\r\\x{85}\\x{2028}\\x{2029}]");

const QRegularExpression& boldRun()
{
    static const QRegularExpression re(QStringLiteral("\\*\\*(%1+?)\\*\\*").arg(kNotLineBreak));
    return re;
}

const QRegularExpression& italicRun()
{
    static const QRegularExpression re(QStringLiteral("\\*(%1+?)\\*").arg(kNotLineBreak));
    return re;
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
    QList<StyledRun> runs;
    QString rest = text;
    while (!rest.isEmpty()) {
        // Bold is looked for over the whole rest first: an italic run before a bold one stays
        // plain, asterisks and all.
        QRegularExpressionMatch m = boldRun().match(rest);
        QString marker = QStringLiteral("**");
        StyledRun::Style style = StyledRun::Style::Bold;
        if (!m.hasMatch()) {
            m = italicRun().match(rest);
            marker = QStringLiteral("*");
            style = StyledRun::Style::Italic;
        }
        if (!m.hasMatch()) {
            appendRun(runs, rest, StyledRun::Style::Plain);
            break;
        }
        appendRun(runs, rest.left(m.capturedStart(0)), StyledRun::Style::Plain);
        appendRun(runs, m.captured(0).remove(marker), style);
        rest = rest.mid(m.capturedEnd(0));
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
