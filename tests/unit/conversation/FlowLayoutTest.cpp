#include "conversation/FlowLayout.h"

#include <QTest>
#include <QWidget>

using namespace zered;

namespace {
// A child with a fixed ideal size.
class Box : public QWidget
{
public:
    Box(QSize size, QWidget* parent) : QWidget(parent), size_(size) {}
    QSize sizeHint() const override { return size_; }

private:
    QSize size_;
};
} // namespace

class FlowLayoutTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void computesLines_data()
    {
        QTest::addColumn<QList<QSize>>("children");
        QTest::addColumn<int>("width"); // -1: no width offered
        QTest::addColumn<QList<QPoint>>("positions");
        QTest::addColumn<QSize>("size");
        const QSize box(50, 20);
        QTest::newRow("no children") << QList<QSize>{} << 120 << QList<QPoint>{} << QSize(120, 0);
        QTest::newRow("three in 120")
            << QList<QSize>{box, box, box} << 120
            << QList<QPoint>{{0, 0}, {58, 0}, {0, 28}} << QSize(120, 48);
        QTest::newRow("exact fit stays")
            << QList<QSize>{box, box} << 108 << QList<QPoint>{{0, 0}, {58, 0}} << QSize(108, 20);
        QTest::newRow("one point over wraps")
            << QList<QSize>{box, QSize(51, 20)} << 108 << QList<QPoint>{{0, 0}, {0, 28}}
            << QSize(108, 48);
        QTest::newRow("too wide stands alone")
            << QList<QSize>{QSize(200, 20), box} << 120 << QList<QPoint>{{0, 0}, {0, 28}}
            << QSize(120, 48);
        QTest::newRow("tallest sets the line")
            << QList<QSize>{QSize(50, 10), QSize(50, 30), box} << 120
            << QList<QPoint>{{0, 0}, {58, 0}, {0, 38}} << QSize(120, 58);
        QTest::newRow("no width: one line")
            << QList<QSize>{box, box, box} << -1 << QList<QPoint>{{0, 0}, {58, 0}, {116, 0}}
            << QSize(166, 20);
    }
    void computesLines()
    {
        QFETCH(QList<QSize>, children);
        QFETCH(int, width);
        QFETCH(QList<QPoint>, positions);
        QFETCH(QSize, size);
        const auto placement = FlowLayout::computeLayout(
            children, width < 0 ? std::nullopt : std::optional<int>(width), 8);
        QCOMPARE(placement.positions, positions);
        QCOMPARE(placement.size, size);
    }

    void placesChildrenAtTheirIdealSizes()
    {
        QWidget holder;
        auto* flow = new FlowLayout(8, &holder);
        QList<QWidget*> boxes;
        for (QSize s : {QSize(50, 10), QSize(50, 30), QSize(70, 20)}) {
            boxes.append(new Box(s, &holder));
            flow->addWidget(boxes.last());
        }
        QCOMPARE(flow->heightForWidth(120), 58);
        QCOMPARE(flow->sizeHint(), QSize(186, 30));
        flow->setGeometry(QRect(10, 5, 120, 58));
        QCOMPARE(boxes.at(0)->geometry(), QRect(10, 5, 50, 10));
        QCOMPARE(boxes.at(1)->geometry(), QRect(68, 5, 50, 30));
        QCOMPARE(boxes.at(2)->geometry(), QRect(10, 43, 70, 20));
    }
};

QTEST_MAIN(FlowLayoutTest)
#include "FlowLayoutTest.moc"
