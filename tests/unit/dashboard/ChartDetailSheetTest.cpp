#include "dashboard/ChartDetailSheet.h"
#include "StringsFixture.h"

#include <QAbstractButton>

#include <QTest>

#include <ctime>

using namespace zered;

namespace {

QList<ZeredDayCount> days(const QList<QPair<QDate, qint64>>& counts)
{
    QList<ZeredDayCount> out;
    for (const auto& [date, count] : counts)
        out.append({QUuid::createUuid(), date.startOfDay(Qt::LocalTime), count});
    return out;
}

} // namespace

class ChartDetailSheetTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StringsFixture> fixture;
    QWidget* host = nullptr;
    int dismissals = 0;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Paris");
        tzset();
    }
    void init()
    {
        fixture = std::make_unique<StringsFixture>();
        host = new QWidget;
        host->resize(900, 800);
        host->show();
        dismissals = 0;
    }
    void cleanup()
    {
        delete host;
        fixture.reset();
    }

    void figuresAndTextsFollowTheLanguage()
    {
        ChartDetailSheet* sheet = PromptsDetailSheet(
            7, days({{QDate(2026, 3, 2), 3}, {QDate(2026, 3, 4), 2}, {QDate(2026, 3, 9), 2}}),
            [this] { ++dismissals; }, fixture->strings, host);
        sheet->show();
        DailyBarChart* chart = sheet->chart();
        auto* close = sheet->card()->findChild<QAbstractButton*>(QStringLiteral("closeButton"));
        chart->updateSelection(chart->barRect(1).center());
        // The names no text shows, and the dates, which speak the interface's language as the
        // history's times do, whatever the system's: what differs from the language's.
        const auto unlike = [&](const QString& chartName, const QString& closeName,
                                const QString& month) {
            QStringList wrong;
            if (chart->accessibleName() != chartName)
                wrong << chart->accessibleName();
            if (close->accessibleName() != closeName)
                wrong << close->accessibleName();
            QStringList dates{chart->bubbleLines().value(0)};
            for (const auto& [text, rect] : chart->dateLabels())
                dates << text;
            if (dates.size() < 2)
                wrong << QStringLiteral("no date labels");
            for (const QString& date : std::as_const(dates))
                if (!date.contains(month))
                    wrong << date;
            return wrong;
        };
        QVERIFY(sheet->texts().contains(QStringLiteral("2.3")));
        QVERIFY(sheet->texts().contains(QStringLiteral("Activity per day")));
        QCOMPARE(chart->averageLabelText(), QStringLiteral("Average: 2.3"));
        QCOMPARE(unlike(QStringLiteral("Chart"), QStringLiteral("Close"), QStringLiteral("Mar")),
                 QStringList());
        fixture->strings.setLanguage(QStringLiteral("fr"));
        QVERIFY(sheet->texts().contains(QStringLiteral("TABLEAU DE BORD")));
        QVERIFY(sheet->texts().contains(QStringLiteral("Activité par jour")));
        QVERIFY(sheet->texts().contains(QStringLiteral("prompts / jour")));
        QCOMPARE(chart->averageLabelText(), QStringLiteral("Moyenne: 2.3"));
        QCOMPARE(
            unlike(QStringLiteral("Graphique"), QStringLiteral("Fermer"), QStringLiteral("mars")),
            QStringList());
        QCOMPARE(chart->bubbleLines().value(0), QStringLiteral("4 mars"));
        QCOMPARE(sheet->cardGeometry().width(), 520);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QCOMPARE(dismissals, 1);
    }

    void emptySeriesShowsTheBox()
    {
        ChartDetailSheet* sheet = TimeSavedDetailSheet(
            QStringLiteral("0 min"), 0, 0, {}, Qt::green, [] {}, fixture->strings, host);
        sheet->show();
        QVERIFY(!sheet->chart());
        QCOMPARE(sheet->emptyBox()->height(), 160);
        const QStringList texts = sheet->texts();
        QVERIFY(texts.contains(QStringLiteral("0 min")));
        QVERIFY(texts.contains(QStringLiteral("0min")));
        QVERIFY(texts.contains(QStringLiteral("Generate prompts to see data")));
        // No prompt yet, in each language's number form, also after a change while it is open.
        QVERIFY(texts.contains(QStringLiteral("3 min \u00D7 0 prompts")));
        fixture->strings.setLanguage(QStringLiteral("fr"));
        QVERIFY(sheet->texts().contains(QStringLiteral("3 min \u00D7 0 prompt")));
    }

    // The pointer selects the day under it (either half of its bar), a place outside the plotted
    // dates keeps the selection, and leaving the chart clears it.
    void pointerSelectsTheBarUnderIt()
    {
        ChartDetailSheet* sheet = WordsDetailSheet(
            90, days({{QDate(2026, 3, 2), 40}, {QDate(2026, 3, 4), 20}, {QDate(2026, 3, 5), 30}}),
            [] {}, fixture->strings, host);
        sheet->show();
        DailyBarChart* chart = sheet->chart();
        QVERIFY(QTest::qWaitForWindowExposed(host));
        const QRectF bar = chart->barRect(1);
        QTest::mouseMove(chart, QPoint(int(bar.right() - 1), int(bar.center().y())));
        QCOMPARE(chart->selectedDay()->count, 20);
        QCOMPARE(chart->bubbleLines(),
                 (QStringList{QStringLiteral("Mar 4"), QStringLiteral("20 mots")}));
        chart->updateSelection(QPointF(chart->plotRect().right() + 3, 10));
        QCOMPARE(chart->selectedDay()->count, 20);
        chart->updateSelection(std::nullopt);
        QVERIFY(!chart->selectedDay());
    }

    // The average label stands beside the plot's trailing end, level with its line, and hides
    // no value label; the hovered day's bubble stands above the plot, clear of the bars, drawn
    // over the sheet beyond the chart's own rectangle.
    void annotationsStandBesideAndAboveThePlot_data()
    {
        QTest::addColumn<int>("kind"); // DetailSheetKind
        QTest::addColumn<QString>("language");
        QTest::newRow("prompts") << int(DetailSheetKind::prompts) << "en";
        QTest::newRow("words, French") << int(DetailSheetKind::words) << "fr";
        QTest::newRow("time saved") << int(DetailSheetKind::timeSaved) << "en";
    }
    void annotationsStandBesideAndAboveThePlot()
    {
        QFETCH(int, kind);
        QFETCH(QString, language);
        fixture->strings.setLanguage(language);
        // The first day is the tallest: its bar reaches the plot's top.
        const auto series =
            days({{QDate(2026, 3, 2), 90}, {QDate(2026, 3, 4), 20}, {QDate(2026, 3, 9), 40}});
        ChartDetailSheet* sheet = nullptr;
        switch (DetailSheetKind(kind)) {
        case DetailSheetKind::prompts:
            sheet = PromptsDetailSheet(
                150, series, [] {}, fixture->strings, host);
            break;
        case DetailSheetKind::words:
            sheet = WordsDetailSheet(
                150, series, [] {}, fixture->strings, host);
            break;
        case DetailSheetKind::timeSaved:
            sheet = TimeSavedDetailSheet(
                QStringLiteral("2h 30min"), 150, 50, series, Qt::green, [] {}, fixture->strings,
                host);
            break;
        }
        sheet->setGeometry(host->rect());
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(host));
        DailyBarChart* chart = sheet->chart();
        const QRectF plot = chart->plotRect();

        const QRectF average = chart->averageLabelRect();
        QVERIFY(average.left() >= plot.right() + 8 - 0.5);
        QVERIFY(average.right() <= chart->width());
        QVERIFY(average.center().y() > plot.top() && average.center().y() < plot.bottom());
        for (const auto& [text, rect] : chart->drawnValueLabels())
            QVERIFY2(!rect.intersects(average), qPrintable(text));

        QVERIFY(!chart->bubbleRect());
        const QRectF tallest = chart->barRect(0);
        chart->updateSelection(tallest.center());
        QVERIFY(chart->selectedDay());
        QCOMPARE(chart->selectedDay()->count, 90);
        const QRectF bubble = *chart->bubbleRect();
        QVERIFY(bubble.bottom() <= plot.top() - 6 + 0.5);
        QVERIFY(bubble.bottom() < tallest.top());
        QVERIFY(bubble.top() < 0); // beyond the chart, over the section title's room
        // Drawn there: the bubble's white over the sheet's grey.
        const QPoint inBubble =
            chart->mapTo(sheet->card(), bubble.bottomRight().toPoint()) - QPoint(4, 4);
        QTRY_COMPARE(sheet->card()->grab().toImage().pixelColor(inBubble), QColor(Qt::white));
        chart->updateSelection(std::nullopt);
        QTRY_VERIFY(sheet->card()->grab().toImage().pixelColor(inBubble) != QColor(Qt::white));
    }

    void axesLabelTheirValues()
    {
        ChartDetailSheet* sheet = TimeSavedDetailSheet(
            QStringLiteral("1h 30min"), 90, 30,
            days({{QDate(2026, 3, 1), 90}, {QDate(2026, 3, 3), 3}, {QDate(2026, 3, 31), 30}}),
            Qt::green, [] {}, fixture->strings, host);
        sheet->show();
        QCOMPARE(sheet->chart()->valueLabels(),
                 (QStringList{"0min", "25min", "50min", "1h 15min", "1h 40min"}));
        QStringList dates;
        for (const auto& [text, rect] : sheet->chart()->dateLabels()) {
            dates.append(text);
            QVERIFY(sheet->chart()->rect().contains(rect.toAlignedRect()));
        }
        QCOMPARE(dates, (QStringList{"Mar 1", "Mar 8", "Mar 15", "Mar 22", "Mar 29"}));
    }
};

QTEST_MAIN(ChartDetailSheetTest)
#include "ChartDetailSheetTest.moc"
