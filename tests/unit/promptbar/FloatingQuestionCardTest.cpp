#include "../../support/ButtonShortcut.h"
#include "../../support/UserActions.h"

#include "design/FittedScroll.h"
#include "design/Fonts.h"
#include "promptbar/FloatingQuestionCard.h"
#include "promptbar/QuestionRows.h"
#include "support/RecordPrinters.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

Q_DECLARE_METATYPE(zered::InteractiveElement)

using namespace zered;

namespace {

InteractiveElement element(const QString& id, InteractiveElementType type, const QString& label)
{
    InteractiveElement e;
    e.id = id;
    e.type = type;
    e.label = label;
    return e;
}

InteractiveElement slider(const QString& id, std::optional<double> min, std::optional<double> max,
                          std::optional<double> step, std::optional<QString> unit = std::nullopt)
{
    InteractiveElement e = element(id, InteractiveElementType::Slider, QStringLiteral("Length"));
    e.min = min;
    e.max = max;
    e.step = step;
    e.unit = unit;
    return e;
}

InteractiveElement choice(const QString& id, InteractiveElementType type,
                          const QStringList& options)
{
    InteractiveElement e = element(id, type, QStringLiteral("Pick"));
    e.options = options;
    return e;
}

template <typename Row>
Row* rowFor(FloatingQuestionCard& card, const QString& id)
{
    for (Row* row : card.findChildren<Row*>())
        if (row->property("elementId").toString() == id)
            return row;
    return nullptr;
}

QuestionChip* chip(QWidget* row, const QString& option)
{
    for (QuestionChip* c : row->findChildren<QuestionChip*>())
        if (c->option() == option)
            return c;
    return nullptr;
}

struct Recorder
{
    QList<InteractiveResponse> submitted;
    int skipped = 0;
};

std::unique_ptr<FloatingQuestionCard> makeCard(const QList<InteractiveElement>& elements,
                                               Recorder& rec)
{
    auto card = std::make_unique<FloatingQuestionCard>(
        QStringLiteral("A few questions"), elements,
        [&rec](const InteractiveResponse& r) { rec.submitted.append(r); },
        [&rec] { ++rec.skipped; });
    card->show();
    return card;
}

} // namespace

class FloatingQuestionCardTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir config_;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        Fonts::registerBundledFonts();
    }

    void continueUntouchedPassesEmptyMapsAndSliderMinimums()
    {
        Recorder rec;
        auto card = makeCard({element("t", InteractiveElementType::Toggle, "Include examples"),
                              choice("c", InteractiveElementType::SingleChoice, {"A", "B"}),
                              choice("m", InteractiveElementType::MultiChoice, {"A", "B"}),
                              element("x", InteractiveElementType::Text, "Notes"),
                              slider("s0", std::nullopt, std::nullopt, std::nullopt),
                              slider("s25", 2.5, 10, 0.5)},
                             rec);
        QTest::mouseClick(card->continueButton(), Qt::LeftButton);
        QCOMPARE(rec.submitted.size(), 1);
        const InteractiveResponse& r = rec.submitted.first();
        QVERIFY(r.toggleValues && r.toggleValues->isEmpty());
        QVERIFY(r.singleChoiceValues && r.singleChoiceValues->isEmpty());
        QVERIFY(r.multiChoiceValues && r.multiChoiceValues->isEmpty());
        QVERIFY(r.textValues && r.textValues->isEmpty());
        QVERIFY(r.sliderValues);
        QCOMPARE(*r.sliderValues, (QMap<QString, double>{{"s25", 2.5}}));
        QCOMPARE(rec.skipped, 0);
    }

    void skipCallsOnlySkip()
    {
        Recorder rec;
        auto card = makeCard({element("t", InteractiveElementType::Toggle, "Q")}, rec);
        QTest::mouseClick(card->skipButton(), Qt::LeftButton);
        QCOMPARE(rec.skipped, 1);
        QVERIFY(rec.submitted.isEmpty());
        QCOMPARE(card->skipButton()->accessibleName(), QStringLiteral("Skip"));
        QCOMPARE(card->continueButton()->accessibleName(), QStringLiteral("Continue"));
    }

    void answersFromEveryKindOfRow()
    {
        Recorder rec;
        auto card =
            makeCard({element("t", InteractiveElementType::Toggle, "Include examples"),
                      choice("c", InteractiveElementType::SingleChoice, {"Short", "Long"}),
                      choice("m", InteractiveElementType::MultiChoice, {"Email", "Slack", "Phone"}),
                      element("x", InteractiveElementType::Text, "Notes")},
                     rec);
        // A toggle turned on and off again answers false, which differs from no answer.
        auto* toggle = rowFor<QToggleRow>(*card, "t")->toggle();
        QTest::mouseClick(toggle, Qt::LeftButton);
        QTest::mouseClick(toggle, Qt::LeftButton);

        // A single choice can move but not be taken back.
        auto* single = rowFor<QChoiceRow>(*card, "c");
        QTest::mouseClick(chip(single, "Short"), Qt::LeftButton);
        QTest::mouseClick(chip(single, "Short"), Qt::LeftButton);
        QVERIFY(chip(single, "Short")->isSelected());
        QTest::mouseClick(chip(single, "Long"), Qt::LeftButton);
        QVERIFY(!chip(single, "Short")->isSelected());
        // Heard as radio buttons under the question, the answer checked.
        const QString misread = testsupport::singleChoiceMisread(single->chips(), "Pick", 1);
        QVERIFY2(misread.isEmpty(), qPrintable(misread));

        // Picked out of order, the choices are stored in the form's order.
        auto* multi = rowFor<QMultiChoiceRow>(*card, "m");
        QTest::mouseClick(chip(multi, "Slack"), Qt::LeftButton);
        QTest::mouseClick(chip(multi, "Phone"), Qt::LeftButton);
        QTest::mouseClick(chip(multi, "Email"), Qt::LeftButton);

        // Typed and emptied again: the entry stays, empty.
        auto* field = rowFor<QTextRow>(*card, "x")->field();
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, "ok");
        QCOMPARE(card->responses().textValues->value("x"), QStringLiteral("ok"));
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Backspace);
        // Return in the field submits nothing.
        QTest::keyClick(field, Qt::Key_Return);

        QTest::mouseClick(card->continueButton(), Qt::LeftButton);
        QCOMPARE(rec.submitted.size(), 1);
        const InteractiveResponse& r = rec.submitted.first();
        QCOMPARE(*r.toggleValues, (QMap<QString, bool>{{"t", false}}));
        QCOMPARE(*r.singleChoiceValues, (QMap<QString, QString>{{"c", "Long"}}));
        QCOMPARE(r.multiChoiceValues->value("m"), (QStringList{"Email", "Slack", "Phone"}));
        QCOMPARE(*r.textValues, (QMap<QString, QString>{{"x", ""}}));

        QTest::mouseClick(chip(multi, "Email"), Qt::LeftButton);
        QTest::mouseClick(chip(multi, "Slack"), Qt::LeftButton);
        QTest::mouseClick(chip(multi, "Phone"), Qt::LeftButton);
        QVERIFY(card->responses().multiChoiceValues->contains("m"));
        QCOMPARE(card->responses().multiChoiceValues->value("m"), QStringList());
    }

    // The text field takes the focus from a click only, and its frame shows the accent while it
    // has it.
    // An option's text is no Alt shortcut: "R&D" leaves Alt+D alone.
    void ampersandInAnOptionIsNoShortcut()
    {
        QWidget window;
        auto* option = new QuestionChip(QStringLiteral("R&D"), false, &window);
        QVERIFY(!testsupport::altPresses(option, Qt::Key_D));
        QCOMPARE(option->accessibleName(), QStringLiteral("R&D"));
    }

    void textFieldFrameShowsTheFocus()
    {
        Recorder rec;
        auto card = makeCard({element("x", InteractiveElementType::Text, "Notes")}, rec);
        QVERIFY(QTest::qWaitForWindowActive(card.get()));
        auto* field = rowFor<QTextRow>(*card, "x")->field();
        QWidget* frame = field->parentWidget();
        auto border = [frame] { return frame->grab().toImage().pixelColor(frame->width() / 2, 0); };
        // (The field is a Tab stop: the window's activation may have given it the keyboard.)
        field->clearFocus();
        const QColor idle = border();
        QVERIFY(!field->hasFocus());

        QTest::mouseClick(field, Qt::LeftButton);
        QTRY_VERIFY(field->hasFocus());
        const QColor lit = border();
        QVERIFY2(lit.red() > lit.green() + 40 && lit.blue() > lit.green() + 40,
                 qPrintable(lit.name(QColor::HexArgb)));

        field->clearFocus();
        QCOMPARE(border(), idle);
    }

    void sliderRange_data()
    {
        QTest::addColumn<InteractiveElement>("input");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("step");
        QTest::newRow("defaults") << slider("s", {}, {}, {}) << 0.0 << 100.0 << 1.0;
        QTest::newRow("as given") << slider("s", 2.5, 10, 0.5) << 2.5 << 10.0 << 0.5;
        QTest::newRow("minimum above default maximum")
            << slider("s", 150, {}, 5) << 100.0 << 150.0 << 5.0;
        QTest::newRow("reversed bounds") << slider("s", 10, 1, 1) << 1.0 << 10.0 << 1.0;
        QTest::newRow("zero step") << slider("s", 0, 10, 0) << 0.0 << 10.0 << 1.0;
        QTest::newRow("negative step") << slider("s", 0, 10, -2) << 0.0 << 10.0 << 1.0;
        QTest::newRow("step not a number")
            << slider("s", 0, 10, std::nan("")) << 0.0 << 10.0 << 1.0;
    }

    void sliderRange()
    {
        QFETCH(InteractiveElement, input);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(double, step);
        const auto range = QSliderRow::rangeFor(input);
        QCOMPARE(range.lower, lower);
        QCOMPARE(range.upper, upper);
        QCOMPARE(range.step, step);

        // Whatever the form says, the row shows and its slider reaches both ends.
        InteractiveResponse responses;
        QSliderRow row(input, responses);
        QCOMPARE(row.value(), lower);
        row.slider()->setValue(row.slider()->maximum());
        QCOMPARE(row.value(), upper);
        QCOMPARE(responses.sliderValues->value("s"), upper);
    }

    void sliderSteps()
    {
        InteractiveResponse responses;
        QSliderRow row(slider("s", -5, 5, 2.5, QString()), responses);
        QCOMPARE(row.valueText(), QStringLiteral("-5"));
        row.slider()->setValue(1);
        QCOMPARE(row.value(), -2.5);
        QCOMPARE(row.valueText(), QStringLiteral("-2.5"));
        QCOMPARE(row.slider()->maximum(), 4);
        // An empty unit is still shown after the value; a toggle's empty unit gives no caption.
        QVERIFY(row.findChild<QLabel*>("sliderUnit"));
        InteractiveElement t = element("t", InteractiveElementType::Toggle, "Q");
        t.unit = QString();
        QToggleRow toggle(t, responses);
        QVERIFY(!toggle.findChild<QLabel*>("caption"));
    }

    void formattedValue_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 12.0 << "12";
        QTest::newRow("half") << 7.5 << "7.5";
        QTest::newRow("negative half") << -2.5 << "-2.5";
        QTest::newRow("not rounded, only shown") << 0.25 << "0.2";
    }

    void formattedValue()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QSliderRow::formattedValue(value), text);
    }

    void cardWidthStaysBetween320And420()
    {
        Recorder rec;
        auto card =
            makeCard({choice("c", InteractiveElementType::SingleChoice, {"One", "Two"})}, rec);
        card->resize(1200, 400);
        QTRY_VERIFY(card->scrollArea()->width() <= 420);
        card->resize(100, 400);
        QTRY_VERIFY(card->scrollArea()->width() >= 320);
    }

    void hugeFormsShowTheirFirstQuestions_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("line");
        QTest::newRow("a few") << 3 << 3 << "";
        QTest::newRow("as many as shown") << 50 << 50 << "";
        QTest::newRow("ten thousand") << 10000 << 50 << "9,950 more questions are not shown.";
    }
    void hugeFormsShowTheirFirstQuestions()
    {
        // The count is written the way the reader's locale writes numbers.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        QFETCH(int, count);
        QFETCH(int, shown);
        QFETCH(QString, line);
        Recorder rec;
        QList<InteractiveElement> elements;
        for (int i = 0; i < count; ++i)
            elements.append(
                element(QString::number(i), InteractiveElementType::Toggle, "Question"));
        auto card = makeCard(elements, rec);
        QList<QWidget*> rows;
        for (QWidget* w : card->findChildren<QWidget*>())
            if (w->property("elementId").isValid())
                rows.append(w);
        QCOMPARE(rows.size(), shown);
        auto* more = card->findChild<QLabel*>(QStringLiteral("notShownQuestions"));
        QCOMPARE(more ? more->text() : QString(), line);
    }

    // A form taller than the card scrolls its questions.
    void tallFormsScroll()
    {
        Recorder rec;
        QList<InteractiveElement> many;
        for (int i = 0; i < 12; ++i)
            many.append(element(QString::number(i), InteractiveElementType::Text, "Question"));
        auto card = makeCard(many, rec);
        card->adjustSize();
        QVERIFY(card->height() <= 500);
        QVERIFY(card->scrollArea()->widget()->height() > card->scrollArea()->height());
        // Skip and Continue stay in sight under the questions.
        for (const QWidget* button : {card->skipButton(), card->continueButton()})
            QVERIFY(!card->scrollArea()->isAncestorOf(button));
    }
};

QTEST_MAIN(FloatingQuestionCardTest)
#include "FloatingQuestionCardTest.moc"
