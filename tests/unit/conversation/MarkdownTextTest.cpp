#include "conversation/MarkdownText.h"
#include "support/RecordPrinters.h"
#include "support/RegexInlineStyler.h"

#include <QRandomGenerator>
#include <QTest>

using namespace zered;
using Kind = MarkdownBlock::Kind;
using Style = StyledRun::Style;

Q_DECLARE_METATYPE(zered::MarkdownBlock)
Q_DECLARE_METATYPE(zered::StyledRun)

namespace {
MarkdownBlock block(Kind kind, const QString& text, int line = 0)
{
    MarkdownBlock b;
    b.kind = kind;
    b.text = text;
    b.line = line;
    return b;
}
MarkdownBlock header(int level, const QString& text)
{
    MarkdownBlock b = block(Kind::Header, text);
    b.level = level;
    return b;
}
MarkdownBlock checkbox(const QString& text, bool checked, int line = 0)
{
    MarkdownBlock b = block(Kind::Checkbox, text, line);
    b.checked = checked;
    return b;
}
MarkdownBlock numbered(qint64 number, const QString& text)
{
    MarkdownBlock b = block(Kind::NumberedItem, text);
    b.number = number;
    return b;
}
StyledRun plain(const QString& t)
{
    return {t, Style::Plain};
}
StyledRun bold(const QString& t)
{
    return {t, Style::Bold};
}
StyledRun italic(const QString& t)
{
    return {t, Style::Italic};
}
} // namespace

class MarkdownTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parsesOneLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<MarkdownBlock>("expected");
        QTest::newRow("h1") << "# Title" << header(1, "Title");
        QTest::newRow("h2") << "## Title" << header(2, "Title");
        QTest::newRow("h3 keeps a second space") << "###  Title" << header(3, " Title");
        QTest::newRow("four signs") << "#### Title" << block(Kind::Text, "#### Title");
        QTest::newRow("sign glued to word") << "#Title" << block(Kind::Text, "#Title");
        QTest::newRow("open box") << "- [ ] Buy milk" << checkbox("Buy milk", false);
        QTest::newRow("ticked box") << "- [x] Buy milk" << checkbox("Buy milk", true);
        QTest::newRow("capital X, indented") << "   - [X] Buy milk" << checkbox("Buy milk", true);
        QTest::newRow("empty box alone") << "- [ ]" << block(Kind::Bullet, "[ ]");
        QTest::newRow("bullet") << "- item" << block(Kind::Bullet, "item");
        QTest::newRow("spaced hyphens") << "- - -" << block(Kind::Bullet, "- -");
        QTest::newRow("numbered") << "12.   word here" << numbered(12, "word here");
        QTest::newRow("number past 64 bits") << "99999999999999999999. x" << numbered(0, "x");
        QTest::newRow("digits and period only") << "3." << block(Kind::Text, "3.");
        QTest::newRow("parenthesis") << "3) item" << block(Kind::Text, "3) item");
        QTest::newRow("dashes") << "---" << block(Kind::Divider, QString());
        QTest::newRow("stars") << "\t***  " << block(Kind::Divider, QString());
        QTest::newRow("tags stay text")
            << "<b>hi</b> &amp;" << block(Kind::Text, "<b>hi</b> &amp;");
        // A combining mark on the space makes it another character: no checkbox marker.
        QTest::newRow("mark on the space") << "- [ ] \u0301x" << block(Kind::Bullet, "[ ] \u0301x");
    }
    void parsesOneLine()
    {
        QFETCH(QString, line);
        QFETCH(MarkdownBlock, expected);
        const QList<MarkdownBlock> blocks = parseMarkdown(line);
        QCOMPARE(blocks.size(), 1);
        QCOMPARE(blocks.first(), expected);
    }

    void skipsBlankLinesAndKeepsLineNumbers()
    {
        QVERIFY(parseMarkdown(QString()).isEmpty());
        QVERIFY(parseMarkdown(" \n\t\n\u00A0").isEmpty());
        const auto blocks = parseMarkdown("# A\n\n- [ ] one\n  \n- [x] one");
        QCOMPARE(blocks, (QList<MarkdownBlock>{header(1, "A"), checkbox("one", false, 2),
                                               checkbox("one", true, 4)}));
    }

    void stylesRuns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<StyledRun>>("runs");
        QTest::newRow("plain") << "just text" << QList<StyledRun>{plain("just text")};
        QTest::newRow("empty") << "" << QList<StyledRun>{};
        QTest::newRow("bold then italic")
            << "a **b** c *d* e"
            << QList<StyledRun>{plain("a "), bold("b"), plain(" c "), italic("d"), plain(" e")};
        QTest::newRow("italic before bold stays plain")
            << "*a* then **b**" << QList<StyledRun>{plain("*a* then "), bold("b")};
        QTest::newRow("lone pair") << "a ** b" << QList<StyledRun>{plain("a ** b")};
        QTest::newRow("single star") << "2 * 3" << QList<StyledRun>{plain("2 * 3")};
        QTest::newRow("shortest bold")
            << "**a** and **b**" << QList<StyledRun>{bold("a"), plain(" and "), bold("b")};
        QTest::newRow("star inside bold") << "**a*b**" << QList<StyledRun>{bold("a*b")};
        QTest::newRow("markup is text") << "**<i>x</i>**" << QList<StyledRun>{bold("<i>x</i>")};
    }
    void stylesRuns()
    {
        QFETCH(QString, text);
        QFETCH(QList<StyledRun>, runs);
        QCOMPARE(styledText(text), runs);
    }

    // Short lines drawn from the characters that matter (asterisks, every kind of line break,
    // a lone and a paired surrogate) style as the two patterns read them.
    void stylesAsThePatternsOnRandomLines()
    {
        const QList<QString> pieces = {"*",     "**", "a",      " ",      QString(QChar(0xD83D)),
                                       "\n",    "\r", "\u2028", "\u0085", "\U0001F600",
                                       "\u00E9"};
        QRandomGenerator random(30);
        for (int round = 0; round < 20000; ++round) {
            QString text;
            const int count = int(random.bounded(12));
            for (int i = 0; i < count; ++i)
                text += pieces.at(random.bounded(int(pieces.size())));
            QCOMPARE(styledText(text), regexStyledText(text));
        }
        const QString asterisks = QString("*a").repeated(500);
        QCOMPARE(styledText(asterisks), regexStyledText(asterisks));
    }

    void rewritesTheClickedLine_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tick") << "# T\n- [ ] a\nend" << 1 << true << "# T\n- [x] a\nend";
        QTest::newRow("untick capital X, indentation kept")
            << "  - [X] a **b**  " << 0 << false << "  - [ ] a **b**  ";
        QTest::newRow("second of two equal lines")
            << "- [ ] a\n- [ ] a" << 1 << true << "- [ ] a\n- [x] a";
        QTest::newRow("only the leading marker")
            << "- [ ] mark [x] and [ ] here" << 0 << true << "- [x] mark [x] and [ ] here";
        QTest::newRow("already as asked") << "- [x] a" << 0 << true << "- [x] a";
    }
    void rewritesTheClickedLine()
    {
        QFETCH(QString, content);
        QFETCH(int, line);
        QFETCH(bool, ticked);
        QFETCH(QString, expected);
        const std::optional<QString> rewritten = toggleCheckbox(content, line, ticked);
        QVERIFY(rewritten);
        QCOMPARE(*rewritten, expected);
    }

    void rewritesNothingElsewhere()
    {
        QVERIFY(!toggleCheckbox("- item\n- [ ] a", 0, true));
        QVERIFY(!toggleCheckbox("- [ ] a", 1, true));
        QVERIFY(!toggleCheckbox("- [ ] a", -1, true));
    }
};

QTEST_GUILESS_MAIN(MarkdownTextTest)
#include "MarkdownTextTest.moc"
