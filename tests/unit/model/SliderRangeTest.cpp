#include "model/SliderRange.h"
#include "support/RecordPrinters.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace zered;

Q_DECLARE_METATYPE(zered::SliderRange)

namespace {
using Bound = std::optional<double>;
InteractiveElement slider(Bound min, Bound max, Bound step)
{
    return {QStringLiteral("s"),
            InteractiveElementType::Slider,
            QStringLiteral("S"),
            {},
            min,
            max,
            step,
            {}};
}
const double notANumber = std::nan("");
const double inf = std::numeric_limits<double>::infinity();
} // namespace

class SliderRangeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rule_data()
    {
        QTest::addColumn<InteractiveElement>("element");
        QTest::addColumn<SliderRange>("range");
        QTest::newRow("defaults") << slider({}, {}, {}) << SliderRange{0, 100, 1};
        QTest::newRow("as given") << slider(2.5, 10, 0.5) << SliderRange{2.5, 10, 0.5};
        QTest::newRow("reversed") << slider(10, 1, 1) << SliderRange{1, 10, 1};
        QTest::newRow("min above default max") << slider(150, {}, 5) << SliderRange{100, 150, 5};
        QTest::newRow("zero step") << slider(0, 10, 0) << SliderRange{0, 10, 1};
        QTest::newRow("negative step") << slider(0, 10, -2) << SliderRange{0, 10, 1};
        QTest::newRow("step not a number") << slider(0, 10, notANumber) << SliderRange{0, 10, 1};
        QTest::newRow("infinite step") << slider(0, 10, inf) << SliderRange{0, 10, 1};
        QTest::newRow("infinite bound") << slider(-inf, 10, 1) << SliderRange{0, 10, 1};
    }
    void rule()
    {
        QFETCH(InteractiveElement, element);
        QFETCH(SliderRange, range);
        QCOMPARE(SliderRange::of(element), range);
    }

    void positions_data()
    {
        QTest::addColumn<SliderRange>("range");
        QTest::addColumn<int>("positions");
        QTest::addColumn<double>("secondValue");
        QTest::addColumn<double>("value"); // a value between positions...
        QTest::addColumn<int>("nearest");  // ...and the position nearest to it
        QTest::newRow("whole steps") << SliderRange{0, 100, 1} << 100 << 1.0 << 49.6 << 50;
        QTest::newRow("short last step") << SliderRange{0, 10, 3} << 4 << 3.0 << 9.9 << 4;
        QTest::newRow("below lower") << SliderRange{-5, 5, 2.5} << 4 << -2.5 << -9.0 << 0;
        QTest::newRow("above upper") << SliderRange{-5, 5, 2.5} << 4 << -2.5 << 7.0 << 4;
        QTest::newRow("one point") << SliderRange{3, 3, 1} << 0 << 3.0 << 3.0 << 0;
        QTest::newRow("too many steps spread")
            << SliderRange{0, 1e9, 1} << 100000 << 1e4 << 5e8 << 50000;
    }
    void positions()
    {
        QFETCH(SliderRange, range);
        QFETCH(int, positions);
        QFETCH(double, secondValue);
        QFETCH(double, value);
        QFETCH(int, nearest);
        QCOMPARE(range.positions(), positions);
        QCOMPARE(range.valueAt(0), range.lower);
        QCOMPARE(range.valueAt(positions), range.upper);
        if (positions > 0)
            QCOMPARE(range.valueAt(1), secondValue);
        QCOMPARE(range.positionOf(value), nearest);
        QCOMPARE(range.positionOf(notANumber), 0);
    }
};

QTEST_GUILESS_MAIN(SliderRangeTest)
#include "SliderRangeTest.moc"
