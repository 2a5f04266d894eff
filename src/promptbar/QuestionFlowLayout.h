#pragma once

#include <QLayout>
#include <QList>
#include <QSize>

#include <optional>

namespace zered {

// The wrapping layout of the question card's chips: children keep their ideal size and fill
// lines from the leading edge; a child that does not fit starts a new line, and a child wider
// than a whole line gets a line to itself and overflows. Nothing is cached between passes.
class QuestionFlowLayout : public QLayout
{
    Q_OBJECT
public:
    // Line width used when no width is offered.
    static constexpr int defaultLineWidth = 300;

    struct RowItem
    {
        int index = 0; // position of the child in the layout
        QSize size;    // its ideal size
    };
    using Rows = QList<QList<RowItem>>;

    explicit QuestionFlowLayout(QWidget* parent = nullptr, int spacing = 8);
    ~QuestionFlowLayout() override;

    // The lines for children of the given ideal sizes; no width means defaultLineWidth.
    static Rows rows(const QList<QSize>& sizes, std::optional<int> width, int spacing);
    // Sum of the lines' tallest items plus the gaps between lines; 0 without lines.
    static int height(const Rows& rows, int spacing);

    int flowSpacing() const { return spacing_; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSize> idealSizes() const;

    QList<QLayoutItem*> items_;
    int spacing_;
};

} // namespace zered
