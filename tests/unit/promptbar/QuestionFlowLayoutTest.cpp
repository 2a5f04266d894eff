#include "promptbar/QuestionFlowLayout.h"

#include <QTest>
#include <QWidget>

using namespace zered;

namespace {
using Lines = QList<QList<int>>;

Lines indices(const QuestionFlowLayout::Rows& rows)
{
    Lines out;
    for (const auto& line : rows) {
        QList<int> l;
        for (const auto& item : line)
            l.append(item.index);
        out.append(l);
    }
    return out;
}

// A child with a fixed ideal size.
class Block : public QWidget
{
public:
    Block(QSize size, QWidget* parent) : QWidget(parent), size_(size) {}
    QSize sizeHint() const override { return size_; }

private:
    QSize size_;
};
} // namespace

class QuestionFlowLayoutTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lines_data()
    {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<int>("width"); // -1: none offered
        QTest::addColumn<Lines>("expected");
        QTest::addColumn<int>("height");

        const QSize c100(100, 30);
        QTest::newRow("no children") << QList<QSize>{} << 300 << Lines{} << 0;
        QTest::newRow("exact fit stays on the line")
            << QList<QSize>{c100, c100, QSize(84, 30)} << 300 << Lines{{0, 1, 2}} << 30;
        QTest::newRow("one point more wraps")
            << QList<QSize>{c100, c100, QSize(85, 30)} << 300 << Lines{{0, 1}, {2}} << 30 + 8 + 30;
        QTest::newRow("too wide child gets a line of its own")
            << QList<QSize>{QSize(50, 20), QSize(350, 30), QSize(50, 20)} << 300
            << Lines{{0}, {1}, {2}} << 20 + 8 + 30 + 8 + 20;
        QTest::newRow("too wide child first")
            << QList<QSize>{QSize(350, 30), QSize(50, 20)} << 300 << Lines{{0}, {1}} << 30 + 8 + 20;
        QTest::newRow("no width offered means 300")
            << QList<QSize>{c100, c100, QSize(84, 30), QSize(10, 10)} << -1 << Lines{{0, 1, 2}, {3}}
            << 30 + 8 + 10;
        QTest::newRow("line height is its tallest chip")
            << QList<QSize>{QSize(40, 20), QSize(40, 36), QSize(250, 24)} << 200 << Lines{{0, 1}, {2}}
            << 36 + 8 + 24;
    }

    void lines()
    {
        QFETCH(QList<QSize>, sizes);
        QFETCH(int, width);
        QFETCH(Lines, expected);
        QFETCH(int, height);
        const auto rows = QuestionFlowLayout::rows(sizes, width < 0 ? std::nullopt : std::optional<int>(width), 8);
        QCOMPARE(indices(rows), expected);
        QCOMPARE(QuestionFlowLayout::height(rows, 8), height);
    }

    void placesChipsFromTheLeadingEdgeCentredInTheirLine()
    {
        QWidget host;
        auto* flow = new QuestionFlowLayout(&host, 8);
        auto* a = new Block(QSize(100, 20), &host);
        auto* b = new Block(QSize(60, 36), &host);
        auto* c = new Block(QSize(200, 24), &host);
        flow->addWidget(a);
        flow->addWidget(b);
        flow->addWidget(c);
        flow->setGeometry(QRect(10, 5, 250, 200));

        QCOMPARE(a->geometry(), QRect(10, 5 + 8, 100, 20));
        QCOMPARE(b->geometry(), QRect(118, 5, 60, 36));
        QCOMPARE(c->geometry(), QRect(10, 5 + 36 + 8, 200, 24));
        QCOMPARE(flow->heightForWidth(250), 36 + 8 + 24);
        // Without an offer the layout reports the default width, not its widest line.
        QCOMPARE(flow->sizeHint().width(), 300);
    }

    void emptyFlowHasNoHeight()
    {
        QWidget host;
        auto* flow = new QuestionFlowLayout(&host, 8);
        QCOMPARE(flow->heightForWidth(300), 0);
        QCOMPARE(flow->sizeHint(), QSize(300, 0));
    }
};

QTEST_MAIN(QuestionFlowLayoutTest)
#include "QuestionFlowLayoutTest.moc"
