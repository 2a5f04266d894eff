#include "design/FlowLayout.h"

#include <QTest>
#include <QWidget>

using namespace zered;

namespace {
// A child with a fixed ideal size.
class Box : public QWidget
{
public:
    Box(QSize size, QWidget* parent)
        : QWidget(parent)
        , size_(size)
    {}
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
        QTest::newRow("three in 120") << QList<QSize>{box, box, box} << 120
                                      << QList<QPoint>{{0, 0}, {58, 0}, {0, 28}} << QSize(120, 48);
        QTest::newRow("exact fit stays")
            << QList<QSize>{box, box} << 108 << QList<QPoint>{{0, 0}, {58, 0}} << QSize(108, 20);
        QTest::newRow("one point over wraps") << QList<QSize>{box, QSize(51, 20)} << 108
                                              << QList<QPoint>{{0, 0}, {0, 28}} << QSize(108, 48);
        QTest::newRow("too wide stands alone") << QList<QSize>{QSize(200, 20), box} << 120
                                               << QList<QPoint>{{0, 0}, {0, 28}} << QSize(120, 48);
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

    // The chips' flow: the same lines, each child centred on its line's height.
    void chipLines_data()
    {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<int>("width"); // -1: none offered
        QTest::addColumn<QList<int>>("lines");
        QTest::addColumn<int>("height");

        const QSize c100(100, 30);
        QTest::newRow("no children") << QList<QSize>{} << 300 << QList<int>{} << 0;
        QTest::newRow("exact fit stays on the line")
            << QList<QSize>{c100, c100, QSize(84, 30)} << 300 << QList<int>{0, 0, 0} << 30;
        QTest::newRow("one point more wraps")
            << QList<QSize>{c100, c100, QSize(85, 30)} << 300 << QList<int>{0, 0, 1} << 30 + 8 + 30;
        QTest::newRow("too wide child gets a line of its own")
            << QList<QSize>{QSize(50, 20), QSize(350, 30), QSize(50, 20)} << 300
            << QList<int>{0, 1, 2} << 20 + 8 + 30 + 8 + 20;
        QTest::newRow("too wide child first") << QList<QSize>{QSize(350, 30), QSize(50, 20)} << 300
                                              << QList<int>{0, 1} << 30 + 8 + 20;
        QTest::newRow("no width offered means 300")
            << QList<QSize>{c100, c100, QSize(84, 30), QSize(10, 10)} << -1
            << QList<int>{0, 0, 0, 1} << 30 + 8 + 10;
        QTest::newRow("line height is its tallest chip")
            << QList<QSize>{QSize(40, 20), QSize(40, 36), QSize(250, 24)} << 200
            << QList<int>{0, 0, 1} << 36 + 8 + 24;
    }
    void chipLines()
    {
        QFETCH(QList<QSize>, sizes);
        QFETCH(int, width);
        QFETCH(QList<int>, lines);
        QFETCH(int, height);
        QWidget host;
        auto* flow = FlowLayout::forChips(8, &host);
        for (QSize size : sizes)
            flow->addWidget(new Box(size, &host));
        if (width < 0) {
            QCOMPARE(flow->sizeHint(), QSize(300, height));
            width = flow->sizeHint().width();
        }
        const auto placement =
            FlowLayout::computeLayout(sizes, width, 8, FlowLayout::LineAlignment::Center);
        QCOMPARE(placement.lines, lines);
        QCOMPARE(placement.size.height(), height);
        QCOMPARE(flow->heightForWidth(width), height);
    }

    void placesChipsFromTheLeadingEdgeCentredInTheirLine()
    {
        QWidget host;
        auto* flow = FlowLayout::forChips(8, &host);
        auto* a = new Box(QSize(100, 20), &host);
        auto* b = new Box(QSize(60, 36), &host);
        auto* c = new Box(QSize(200, 24), &host);
        flow->addWidget(a);
        flow->addWidget(b);
        flow->addWidget(c);
        flow->setGeometry(QRect(10, 5, 250, 200));

        QCOMPARE(a->geometry(), QRect(10, 5 + 8, 100, 20));
        QCOMPARE(b->geometry(), QRect(118, 5, 60, 36));
        QCOMPARE(c->geometry(), QRect(10, 5 + 36 + 8, 200, 24));
        QCOMPARE(flow->heightForWidth(250), 36 + 8 + 24);
        // Without an offer the layout reports the chips' width, not its widest line.
        QCOMPARE(flow->sizeHint().width(), 300);
    }

    void emptyChipFlowHasNoHeight()
    {
        QWidget host;
        auto* flow = FlowLayout::forChips(8, &host);
        QCOMPARE(flow->heightForWidth(300), 0);
        QCOMPARE(flow->sizeHint(), QSize(300, 0));
    }
};

QTEST_MAIN(FlowLayoutTest)
#include "FlowLayoutTest.moc"
