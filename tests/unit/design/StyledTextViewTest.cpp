#include "design/StyledTextView.h"

#include <QImage>
#include <QTest>

using namespace zered;

namespace {
QImage drawn(StyledTextView& view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    view.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

void setUp(StyledTextView& view, const QString& text, int maximumLines)
{
    QFont font = view.font();
    font.setPixelSize(13);
    view.setTextFont(font);
    view.setTextColor(Qt::darkBlue);
    view.setLineSpacing(2);
    view.setMaximumLines(maximumLines);
    view.setPlainText(text);
}
} // namespace

class StyledTextViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keptLayoutsDrawAsFreshOnes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maximumLines");
        QTest::newRow("wrapped") << QString("Summarise the week for the team: what shipped, what "
                                            "slipped, and what comes next.")
                                 << 0;
        QTest::newRow("cut at a limit")
            << QString("Context: one.\u2028- Goal: two.\u2028- Tone: three.\u2028- Output: four.")
            << 3;
        QTest::newRow("one long word") << QString("x").repeated(300) << 2;
    }

    // The layouts made to answer a layout's questions (its hint, its heights at several widths)
    // are kept for the paint where they fit; what is drawn is what a view laid out only for its
    // paint draws, and a text or look changed afterwards is drawn anew, never the kept one.
    void keptLayoutsDrawAsFreshOnes()
    {
        QFETCH(QString, text);
        QFETCH(int, maximumLines);
        StyledTextView asked;
        setUp(asked, text, maximumLines);
        (void)asked.sizeHint();
        for (int width : {6, 114, 587, 180})
            (void)asked.heightForWidth(width);
        asked.resize(180, asked.heightForWidth(180));

        StyledTextView fresh;
        setUp(fresh, text, maximumLines);
        fresh.resize(asked.size());
        QCOMPARE(asked.heightForWidth(180), fresh.heightForWidth(180));
        QCOMPARE(drawn(asked), drawn(fresh));

        // Changed after its layout was kept: the new text and colour.
        const QString other = QStringLiteral("Another text altogether, long enough to wrap twice.");
        asked.setPlainText(other);
        asked.setTextColor(Qt::darkRed);
        (void)asked.heightForWidth(180);
        StyledTextView changed;
        setUp(changed, other, maximumLines);
        changed.setTextColor(Qt::darkRed);
        changed.resize(asked.size());
        QCOMPARE(drawn(asked), drawn(changed));

        // A width asked once the view is shown leaves the layout it is drawn with alone.
        (void)asked.heightForWidth(60);
        QCOMPARE(drawn(asked), drawn(changed));
    }
};

QTEST_MAIN(StyledTextViewTest)
#include "StyledTextViewTest.moc"
