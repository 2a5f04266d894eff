// Every slider of the program tells a screen reader the value it shows beside it (its current
// value, its bounds and the text read aloud, unit included), not the position of its knob, and
// takes a value from it the same way, and stores it: the onboarding's calculator, the bar's
// question card and a form's slider question, also one resting between two of its steps.
#include "OnboardingScreenFixture.h"

#include "conversation/SliderElementView.h"
#include "design/Motion.h"
#include "onboarding/OnboardingCalculator.h"
#include "promptbar/QuestionRows.h"
#include "support/RecordPrinters.h"

#include <QAccessible>
#include <QSlider>

using namespace zered;
using namespace onboardingtest;

namespace {

InteractiveElement sliderQuestion(double min, double max, double step, std::optional<QString> unit)
{
    InteractiveElement e{QStringLiteral("q"),
                         InteractiveElementType::Slider,
                         QStringLiteral("How many"),
                         {},
                         {},
                         {},
                         {},
                         {}};
    e.min = min;
    e.max = max;
    e.step = step;
    e.unit = unit;
    return e;
}

} // namespace

class SliderValuesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Motion::setEnabled(false); }

    void readsAndTakesTheShownValue_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("set");
        QTest::addColumn<QString>("textSet");
        QTest::newRow("calculator, prompts a day")
            << "prompts" << 12.0 << 5.0 << 80.0 << "12" << 30.0 << "30";
        QTest::newRow("calculator, hourly rate")
            << "rate" << 55.0 << 10.0 << 200.0 << "$55/hr" << 120.0 << "$120/hr";
        QTest::newRow("question card, words")
            << "words" << 1000.0 << 50.0 << 2000.0 << "1000 words" << 500.0 << "500 words";
        QTest::newRow("form question") << "form" << 7.0 << 1.0 << 10.0 << "7" << 3.0 << "3";
        // The middle of 1 to 10 lies between two steps: read as shown, and either neighbour taken.
        QTest::newRow("form question between steps, set the step below")
            << "form" << 5.5 << 1.0 << 10.0 << "5.5" << 5.0 << "5";
        QTest::newRow("form question between steps, set the step above")
            << "form" << 5.5 << 1.0 << 10.0 << "5.5" << 6.0 << "6";
    }
    void readsAndTakesTheShownValue()
    {
        QFETCH(QString, slider);
        QFETCH(double, current);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(QString, text);
        QFETCH(double, set);
        QFETCH(QString, textSet);

        Screen screen;
        InteractiveResponse responses;
        double formValue = current;
        std::unique_ptr<QWidget> own;
        QSlider* knob = nullptr;
        std::function<double()> stored;
        if (slider == QLatin1String("prompts") || slider == QLatin1String("rate")) {
            screen.vm().setCalcPromptsPerDay(12);
            screen.vm().setCalcHourlyRate(55);
            screen.vm().goTo(OnboardingStep::Calculator);
            auto* page = screen.page<OnboardingCalculator>();
            knob = slider == QLatin1String("prompts") ? static_cast<QSlider*>(page->promptsSlider())
                                                      : page->rateSlider();
            stored = [&screen, slider] {
                return slider == QLatin1String("prompts") ? screen.vm().calcPromptsPerDay()
                                                          : screen.vm().calcHourlyRate();
            };
        } else if (slider == QLatin1String("words")) {
            const InteractiveElement words = sliderQuestion(50, 2000, 10, QStringLiteral("words"));
            auto* row = new QSliderRow(words, responses);
            own.reset(row);
            knob = row->slider();
            knob->setValue(QSliderRow::rangeFor(words).positionOf(current));
            stored = [&responses] { return responses.sliderValues->value("q"); };
        } else {
            auto* view = new SliderElementView(sliderQuestion(1, 10, 1, std::nullopt),
                                               {[&formValue] { return formValue; },
                                                [&formValue](const double& v) { formValue = v; }},
                                               false);
            own.reset(view);
            knob = view->slider();
            stored = [&formValue] { return formValue; };
        }
        // What is on screen is not the knob's position.
        QVERIFY(knob->value() != int(current));

        QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(knob);
        QCOMPARE(seen->role(), QAccessible::Slider);
        QAccessibleValueInterface* value = seen->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toDouble(), current);
        QCOMPARE(value->minimumValue().toDouble(), minimum);
        QCOMPARE(value->maximumValue().toDouble(), maximum);
        QCOMPARE(seen->text(QAccessible::Value), text);

        value->setCurrentValue(set);
        QCOMPARE(value->currentValue().toDouble(), set);
        QCOMPARE(seen->text(QAccessible::Value), textSet);
        QCOMPARE(stored(), set);
    }
};

QTEST_MAIN(SliderValuesTest)
#include "SliderValuesTest.moc"
