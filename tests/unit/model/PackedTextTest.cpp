#include "model/PackedText.h"
#include "support/RecordPrinters.h"

#include <QTest>

using namespace zered;

class PackedTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void holdsTheTextAsUtf8_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("ASCII") << QStringLiteral("Meeting notes\nwith the client.");
        QTest::newRow("accents") << QStringLiteral("Réunion à Noël, déjà réglé");
        QTest::newRow("a byte order mark first") << QStringLiteral("\uFEFFnote from a file");
        QTest::newRow("beyond U+FFFF") << QStringLiteral("smile \U0001F600 twice \U0001F600");
        QTest::newRow("long, a few scripts")
            << (QStringLiteral("Ωmega ∑ 東京 ") + QString(20000, u'x') + QStringLiteral(" fin é"));
    }
    void holdsTheTextAsUtf8()
    {
        QFETCH(QString, text);
        const PackedText packed(text);
        QCOMPARE(packed.toString(), text);
        QCOMPARE(packed.utf8(), text.toUtf8());
        QCOMPARE(packed.size(), text.size());
        QCOMPARE(packed.isEmpty(), text.isEmpty());
        QCOMPARE(packed.isAscii(), text.toUtf8().size() == text.size());
        const PackedText fromBytes = PackedText::fromUtf8(text.toUtf8());
        QCOMPARE(fromBytes.size(), text.size());
        QVERIFY(fromBytes == packed);
        QVERIFY(packed == text);
        QVERIFY(!(packed == text + QLatin1Char('!')));
        // A copy shares the bytes.
        const PackedText copy = packed;
        QVERIFY(copy.isSharedWith(packed));
    }

    void leftDecodesTheBeginningOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("units");
        QTest::addColumn<QString>("left");
        QTest::newRow("all of a short text")
            << QStringLiteral("short") << qsizetype(10) << QStringLiteral("short");
        QTest::newRow("ASCII") << QStringLiteral("abcdef") << qsizetype(3) << QStringLiteral("abc");
        QTest::newRow("accents") << QStringLiteral("éàüöîç") << qsizetype(4)
                                 << QStringLiteral("éàüö");
        QTest::newRow("a surrogate pair is not split")
            << QStringLiteral("ab\U0001F600c") << qsizetype(3) << QStringLiteral("ab");
        QTest::newRow("a whole surrogate pair")
            << QStringLiteral("ab\U0001F600c") << qsizetype(4) << QStringLiteral("ab\U0001F600");
        QTest::newRow("nothing") << QStringLiteral("abc") << qsizetype(0) << QString();
    }
    void leftDecodesTheBeginningOnly()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, units);
        QFETCH(QString, left);
        QCOMPARE(PackedText(text).left(units), left);
    }

    // UTF-8 holds no lone surrogate: it is kept as Qt's conversion keeps it, and the text's
    // length is that of what it holds.
    void aLoneSurrogateIsKeptAsQtConvertsIt()
    {
        const QString text = QString::fromUtf16(u"a\xd800z");
        const PackedText packed(text);
        QCOMPARE(packed.toString(), QString::fromUtf8(text.toUtf8()));
        QCOMPARE(packed.size(), packed.toString().size());
    }
};

QTEST_GUILESS_MAIN(PackedTextTest)
#include "PackedTextTest.moc"
