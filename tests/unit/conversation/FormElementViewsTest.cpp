#include "conversation/MultiChoiceElementView.h"
#include "conversation/SingleChoiceElementView.h"
#include "conversation/SliderElementView.h"
#include "conversation/TextElementView.h"
#include "conversation/ToggleElementView.h"
#include "design/Motion.h"
#include "design/StyledTextView.h"
#include "design/Transition.h"
#include "support/RecordPrinters.h"
#include "support/UserActions.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

using namespace zered;

Q_DECLARE_METATYPE(zered::InteractiveElement)

namespace {
InteractiveElement element(InteractiveElementType type, const QString& label,
                           std::optional<QStringList> options = {})
{
    return {QStringLiteral("q0"), type, label, options, {}, {}, {}, {}};
}

// An answer held by the test: every write is stored and shown, as the form does.
template <class T>
struct Answer
{
    T value{};
    QList<T> writes;
    FormElementView* view = nullptr;

    Binding<T> binding()
    {
        return {[this] { return value; },
                [this](const T& v) {
                    value = v;
                    writes.append(v);
                    view->refresh();
                }};
    }
};

QStringList selectedRows(const MultiChoiceElementView& view)
{
    QStringList out;
    for (ChoiceRow* row : view.rows())
        if (row->isSelected())
            out.append(row->option());
    return out;
}

QStringList heardRows(const MultiChoiceElementView& view)
{
    QStringList out;
    for (ChoiceRow* row : view.rows())
        if (testsupport::heardChecked(row))
            out.append(row->option());
    return out;
}
} // namespace

class FormElementViewsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Motion::setEnabled(false); }

    void formatsNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("formatted");
        QTest::addColumn<QString>("rangeLabel");
        QTest::newRow("5") << 5.0 << ""
                           << "5"
                           << "5";
        QTest::newRow("2.4") << 2.4 << ""
                             << "2.4"
                             << "2";
        QTest::newRow("999.4") << 999.4 << ""
                               << "999.4"
                               << "999";
        QTest::newRow("1000") << 1000.0 << ""
                              << "1k"
                              << "1k";
        QTest::newRow("1500") << 1500.0 << ""
                              << "1.5k"
                              << "2k";
        QTest::newRow("12345") << 12345.0 << ""
                               << "12.3k"
                               << "12k";
        QTest::newRow("1500 €") << 1500.0 << "€"
                                << "1.5k €"
                                << "2k €";
        QTest::newRow("0 €") << 0.0 << "€"
                             << "0 €"
                             << "0 €";
        QTest::newRow("half rounds to even") << 2.5 << ""
                                             << "2.5"
                                             << "2";
        QTest::newRow("negative") << -0.25 << "h"
                                  << "-0.2 h"
                                  << "-0 h";
    }
    void formatsNumbers()
    {
        QFETCH(double, value);
        QFETCH(QString, unit);
        QFETCH(QString, formatted);
        QFETCH(QString, rangeLabel);
        QCOMPARE(SliderElementView::formattedValue(value, unit), formatted);
        QCOMPARE(SliderElementView::formatRangeLabel(value, unit), rangeLabel);
    }

    // A screen reader's actions on a chip, a row or a switch do what a click does: the answer is
    // written, and what is heard is what is shown.
    void singleChoiceKeepsOneAnswer_data() { testsupport::addWaysToPress(false); }
    void singleChoiceKeepsOneAnswer()
    {
        QFETCH(QString, how);
        Answer<std::optional<QString>> answer;
        SingleChoiceElementView view(
            element(InteractiveElementType::SingleChoice, "Pick", QStringList{"A", "B", "R&D"}),
            answer.binding(), false);
        answer.view = &view;
        view.show();
        testsupport::press(view.chips().at(0), how);
        testsupport::press(view.chips().at(1), how);
        testsupport::press(view.chips().at(1), how);
        QCOMPARE(answer.value, std::optional<QString>("B"));
        QCOMPARE(answer.writes.size(), 3);
        QCOMPARE(view.chips().at(0)->isSelected(), false);
        QCOMPARE(view.chips().at(1)->isSelected(), true);
        QCOMPARE(testsupport::heardChecked(view.chips().at(0)), false);
        QCOMPARE(testsupport::heardChecked(view.chips().at(1)), true);
        // An option's text is never a keyboard mnemonic.
        QVERIFY(view.chips().at(2)->shortcut().isEmpty());
    }

    // A screen reader reads the options as one choice: radio buttons, the answer checked, in a
    // group named by the question; none is checked before an answer is given.
    void singleChoiceReadsAsRadioButtons()
    {
        Answer<std::optional<QString>> answer;
        SingleChoiceElementView view(
            element(InteractiveElementType::SingleChoice, "Tone", QStringList{"Formal", "Casual"}),
            answer.binding(), false);
        answer.view = &view;
        view.show();
        const auto heard = [&view](int i) {
            return QAccessible::queryAccessibleInterface(view.chips().at(i));
        };
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(heard(i)->role(), QAccessible::RadioButton);
            QVERIFY(heard(i)->state().checkable);
            QVERIFY(!heard(i)->state().checked);
            QCOMPARE(heard(i)->parent()->role(), QAccessible::Grouping);
            QCOMPARE(heard(i)->parent()->text(QAccessible::Name), QString("Tone"));
        }
        QCOMPARE(heard(0)->text(QAccessible::Name), QString("Formal"));
        testsupport::press(view.chips().at(1), QAccessibleActionInterface::pressAction());
        QCOMPARE(answer.value, std::optional<QString>("Casual"));
        QVERIFY(!heard(0)->state().checked);
        QVERIFY(heard(1)->state().checked);
    }

    void multiChoiceKeepsPickOrder_data() { testsupport::addWaysToPress(); }
    void multiChoiceKeepsPickOrder()
    {
        QFETCH(QString, how);
        Answer<QStringList> answer;
        MultiChoiceElementView view(
            element(InteractiveElementType::MultiChoice, "Pick", QStringList{"A", "B", "C"}),
            answer.binding(), false);
        answer.view = &view;
        view.show();
        testsupport::press(view.rows().at(2), how);
        testsupport::press(view.rows().at(0), how);
        QCOMPARE(answer.value, (QStringList{"C", "A"}));
        testsupport::press(view.rows().at(2), how);
        QCOMPARE(answer.value, QStringList{"A"});
        QCOMPARE(selectedRows(view), QStringList{"A"});
        QCOMPARE(heardRows(view), QStringList{"A"});
        view.toggle("A");
        QCOMPARE(answer.writes.last(), QStringList());
    }

    void lockedViewsTakeNoInput()
    {
        Answer<QStringList> multi;
        multi.value = {"B"};
        MultiChoiceElementView rows(
            element(InteractiveElementType::MultiChoice, "Pick", QStringList{"A", "B"}),
            multi.binding(), true);
        multi.view = &rows;
        Answer<std::optional<QString>> single;
        SingleChoiceElementView chips(
            element(InteractiveElementType::SingleChoice, "Pick", QStringList{"A"}),
            single.binding(), true);
        single.view = &chips;
        Answer<QString> text;
        TextElementView field(element(InteractiveElementType::Text, "Say"), text.binding(), true);
        text.view = &field;
        for (QWidget* w : std::initializer_list<QWidget*>{&rows, &chips, &field})
            w->show();

        QTest::mouseClick(rows.rows().at(0), Qt::LeftButton);
        rows.toggle("B");
        QTest::mouseClick(chips.chips().at(0), Qt::LeftButton);
        chips.select("A");
        QTest::keyClicks(field.field(), "typed");
        QVERIFY(multi.writes.isEmpty() && single.writes.isEmpty() && text.writes.isEmpty());
        // Selected options are struck through, the others only greyed.
        QCOMPARE(rows.rows().at(0)->isStruckThrough(), false);
        QCOMPARE(rows.rows().at(1)->isStruckThrough(), true);
        rows.setEnabled(true);
        QCOMPARE(rows.rows().at(1)->isStruckThrough(), false);
    }

    void toggleAndTextWriteThroughTheirBindings_data() { testsupport::addWaysToPress(); }
    void toggleAndTextWriteThroughTheirBindings()
    {
        QFETCH(QString, how);
        Answer<bool> on;
        ToggleElementView toggle(
            element(InteractiveElementType::Toggle, QString("A very long question ").repeated(12)),
            on.binding(), false);
        on.view = &toggle;
        Answer<QString> text;
        TextElementView field(element(InteractiveElementType::Text, "Say"), text.binding(), false);
        text.view = &field;
        toggle.resize(320, 100);
        toggle.show();
        field.show();

        testsupport::press(toggle.control(), how);
        QCOMPARE(testsupport::heardChecked(toggle.control()), true);
        testsupport::press(toggle.control(), how);
        QCOMPARE(on.writes, (QList<bool>{true, false}));
        QCOMPARE(testsupport::heardChecked(toggle.control()), false);
        // The toggle's label is cut to two lines; the others wrap freely.
        QCOMPARE(toggle.findChild<StyledTextView*>()->lineCount(200), 2);
        QCOMPARE(field.field()->placeholderText(), QStringLiteral("Type your response..."));
        QTest::keyClicks(field.field(), "ab");
        QTest::keyClick(field.field(), Qt::Key_Return);
        QCOMPARE(text.writes, (QStringList{"a", "ab"}));
    }

    void choicesWithoutOptionsShowTheLabelOnly()
    {
        Answer<QStringList> multi;
        MultiChoiceElementView rows(element(InteractiveElementType::MultiChoice, "Pick"),
                                    multi.binding(), false);
        Answer<std::optional<QString>> single;
        SingleChoiceElementView chips(element(InteractiveElementType::SingleChoice, "Pick"),
                                      single.binding(), false);
        QVERIFY(rows.rows().isEmpty() && chips.chips().isEmpty());
        QCOMPARE(rows.findChildren<QWidget*>().size(), 1);
        QCOMPARE(chips.findChildren<QWidget*>().size(), 1);
    }

    void sliderMovesInSteps_data()
    {
        QTest::addColumn<InteractiveElement>("input");
        QTest::addColumn<QStringList>("bounds");
        QTest::addColumn<int>("positions");
        QTest::addColumn<double>("atSecondPosition");
        auto slider = [](std::optional<double> min, std::optional<double> max,
                         std::optional<double> step) {
            InteractiveElement e = element(InteractiveElementType::Slider, "How much");
            e.min = min;
            e.max = max;
            e.step = step;
            e.unit = "€";
            return e;
        };
        QTest::newRow("defaults") << slider({}, {}, {}) << QStringList{"0 €", "100 €"} << 100
                                  << 1.0;
        QTest::newRow("thousands")
            << slider(0, 5000, 500) << QStringList{"0 €", "5k €"} << 10 << 500.0;
        QTest::newRow("reversed bounds")
            << slider(10, 2, 2) << QStringList{"2 €", "10 €"} << 4 << 4.0;
        QTest::newRow("zero step") << slider(0, 10, 0) << QStringList{"0 €", "10 €"} << 10 << 1.0;
    }
    void sliderMovesInSteps()
    {
        QFETCH(InteractiveElement, input);
        QFETCH(QStringList, bounds);
        QFETCH(int, positions);
        QFETCH(double, atSecondPosition);
        Answer<double> value;
        value.value = 1234;
        SliderElementView view(input, value.binding(), false);
        value.view = &view;
        QCOMPARE(view.valueText(), QStringLiteral("1.2k €"));
        QCOMPARE((QStringList{view.lowerText(), view.upperText()}), bounds);
        QCOMPARE(view.slider()->maximum() / view.slider()->singleStep(), positions);
        QTest::keyClick(view.slider(), Qt::Key_Home);
        value.writes.clear();
        QTest::keyClick(view.slider(), Qt::Key_Right);
        QCOMPARE(value.writes, QList<double>{atSecondPosition});
        QCOMPARE(view.valueText(), SliderElementView::formattedValue(atSecondPosition, "€"));
        view.setEnabled(false);
        QVERIFY(!view.slider()->isEnabled());
    }

    // A value between two steps (the middle of 1 to 10) shows between them; a key moves it to the
    // neighbour on its side, and the slider then moves in steps as ever.
    void sliderBetweenStepsMovesToANeighbour_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<double>>("writes");
        QTest::newRow("right") << int(Qt::Key_Right) << QList<double>{6, 7};
        QTest::newRow("left") << int(Qt::Key_Left) << QList<double>{5, 4};
        QTest::newRow("page up") << int(Qt::Key_PageUp) << QList<double>{6, 7};
        QTest::newRow("page down") << int(Qt::Key_PageDown) << QList<double>{5, 4};
        QTest::newRow("end") << int(Qt::Key_End) << QList<double>{10};
        QTest::newRow("home") << int(Qt::Key_Home) << QList<double>{1};
    }
    void sliderBetweenStepsMovesToANeighbour()
    {
        QFETCH(int, key);
        QFETCH(QList<double>, writes);
        InteractiveElement e = element(InteractiveElementType::Slider, "How much");
        e.min = 1;
        e.max = 10;
        e.step = 1;
        Answer<double> value;
        value.value = 5.5;
        SliderElementView view(e, value.binding(), false);
        value.view = &view;
        QCOMPARE(view.valueText(), QStringLiteral("5.5"));
        // Halfway between the knob's places for 5 and 6, in the middle of the track.
        QCOMPARE(2 * view.slider()->value(), view.slider()->maximum());
        for (qsizetype i = 0; i < writes.size(); ++i)
            QTest::keyClick(view.slider(), Qt::Key(key));
        QCOMPARE(value.writes, writes);
        QCOMPARE(view.valueText(), SliderElementView::formattedValue(writes.last(), {}));
    }
};

QTEST_MAIN(FormElementViewsTest)
#include "FormElementViewsTest.moc"
