// A painted text block lays out only the part of a long text its lines can show, yet breaks
// those lines exactly where a layout of the whole text would.
#include "design/Fonts.h"
#include "design/TextView.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QtTest>

using namespace zered;

namespace {

// The lines of the whole text, laid out in one go.
QStringList fullLayout(QString text, const QFont& font, qreal width)
{
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString piece = text.mid(line.textStart(), line.textLength());
        while (!piece.isEmpty() && (piece.back().isSpace() || piece.back() == QChar::LineSeparator))
            piece.chop(1);
        lines.append(piece);
    }
    layout.endLayout();
    return lines;
}

QString prose(int words)
{
    static const QStringList vocabulary{"context",  "prompt",    "vault", "a",
                                        "document", "of",        "notes", "architecture",
                                        "the",      "interview", "x"};
    QString text;
    for (int i = 0; i < words; ++i)
        text += vocabulary[(i * 7 + i / 3) % vocabulary.size()] + QLatin1Char(' ');
    return text.trimmed();
}

} // namespace

class TextViewLinesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Fonts::registerBundledFonts(); }

    void linesMatchAWholeLayout_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("limit");
        QTest::newRow("20 KB, three lines") << prose(3000) << 260.0 << 3;
        QTest::newRow("two lines of a title") << prose(40) << 180.0 << 2;
        QTest::newRow("wide: the first chunk is one line") << prose(400) << 20000.0 << 3;
        QTest::newRow("no limit") << prose(120) << 200.0 << 0;
        QTest::newRow("one long word breaks anywhere")
            << QString(900, QLatin1Char('w')) << 150.0 << 3;
        QTest::newRow("short, fits") << QStringLiteral("Quarterly report") << 200.0 << 2;
    }
    void linesMatchAWholeLayout()
    {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QFETCH(int, limit);
        const QFont font = Fonts::instrumentSans(11);
        const QStringList all = fullLayout(text, font, width);
        const TextView::Lines block(text, font, width, limit);
        const int shown = limit > 0 ? std::min<int>(limit, all.size()) : all.size();
        QCOMPARE(block.lineCount(), shown);
        QCOMPARE(block.isElided(), shown < all.size());
        for (int i = 0; i + 1 < shown; ++i)
            QCOMPARE(block.lines()[i], all[i]);
        if (block.isElided()) {
            const QString last = block.lines().constLast();
            QVERIFY(last.endsWith(QChar(0x2026)));
            QVERIFY(QFontMetricsF(font).horizontalAdvance(last) <= width + 0.5);
            QVERIFY(all[shown - 1].startsWith(last.chopped(1)) ||
                    last.chopped(1).startsWith(all[shown - 1]));
        } else {
            QCOMPARE(block.lines().constLast(), all[shown - 1]);
        }
        QCOMPARE(block.height(), QFontMetricsF(font).lineSpacing() * shown);
        QCOMPARE(TextView::Lines::measure(text, font, width, limit), block.height());
    }

    void lineBreaksAndEmptyText()
    {
        const QFont font = Fonts::instrumentSans(11);
        const TextView::Lines breaks(QStringLiteral("one\ntwo\r\nthree\nfour"), font, 300, 3);
        QCOMPARE(breaks.lines(), (QStringList{"one", "two", QString::fromUtf8("three…")}));
        QVERIFY(breaks.isElided());
        const TextView::Lines empty(QString(), font, 300, 3);
        QCOMPARE(empty.lineCount(), 0);
        QCOMPARE(empty.height(), 0.0);
    }

    // The view's own rule: rows of whole pixels, and the text past the limit runs on into the
    // last row (across its line break) before the ellipsis.
    void viewRowsRunOnIntoTheLastLine()
    {
        const QFont font = Fonts::instrumentSans(11);
        const QString text = QStringLiteral("one\ntwo\nthree\nfour");
        const TextView::Lines rows(text, font, 300, 3, TextView::LineRule::wholePixelRows);
        QCOMPARE(rows.lineCount(), 3);
        QVERIFY(rows.isElided());
        const QString last = rows.lines().constLast();
        QVERIFY2(last.startsWith(QStringLiteral("three f")) && last.endsWith(QChar(0x2026)),
                 qPrintable(last));
        const qreal row = std::ceil(QFontMetricsF(font).lineSpacing());
        QCOMPARE(rows.height(), 3 * row);

        TextView view(text, font, Qt::black);
        view.setMaxLines(3);
        QCOMPARE(view.lineCount(300), 3);
        QCOMPARE(view.heightForWidth(300), int(3 * row));
        QCOMPARE(TextView::Lines(QString(), font, 300, 0, TextView::LineRule::wholePixelRows)
                     .lineCount(),
                 1);
    }
};

QTEST_MAIN(TextViewLinesTest)
#include "TextViewLinesTest.moc"
