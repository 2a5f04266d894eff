#pragma once

#include "model/VaultDocument.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QAccessibleInterface>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QUuid>

namespace zered {

// The visible documents of the Vault tab, in order: positions into the tab's full list.
class VaultGridModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit VaultGridModel(QObject* parent = nullptr);

    // The full list and the positions shown; the list must outlive the next call. `newItems`
    // says the list itself changed since the last call (not only what is shown of it).
    void setDocuments(const QList<VaultDocument>* items, QList<int> positions, bool newItems);
    // Counts the calls with new items.
    quint64 itemsGeneration() const { return itemsGeneration_; }
    const VaultDocument& document(int row) const { return (*items_)[positions_[row]]; }
    const QList<int>& positions() const { return positions_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const QList<VaultDocument>* items_ = nullptr;
    QList<int> positions_;
    quint64 itemsGeneration_ = 0;
};

// Paints one VaultCard per index and measures its height for a width.
class VaultCardDelegate : public QAbstractItemDelegate
{
    Q_OBJECT
public:
    using QAbstractItemDelegate::QAbstractItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Readies on workers the memory of cards of these sizes (in pixels) about to be painted for
    // the first time; the sizes readied before and not among them are let go.
    void readyCards(const QList<QSize>& pixels, qreal devicePixelRatio);
    // Lets go of readied memory that no paint took.
    void dropReadiedCards();

private:
    QPixmap blankCard(QSize pixels, qreal devicePixelRatio) const;

    struct Readied
    {
        QSize pixels;
        qreal devicePixelRatio;
        QFuture<QImage> image;
    };
    mutable QList<Readied> readied_;
};

// The document grid: two equal columns 14 apart, rows 14 apart, each row as high as its taller
// card with both cards centred in it. It does not scroll itself: it is as high as its content
// and lives in the page's scroll area, which only asks it to paint what shows. Card heights are
// measured when their row first comes near the screen (estimated until then) and kept per
// document and column width.
class VaultGridView : public QAbstractItemView
{
    Q_OBJECT
public:
    static constexpr int spacing = 14;

    explicit VaultGridView(QWidget* parent = nullptr);
    ~VaultGridView() override;

    void setModel(QAbstractItemModel* model) override;
    VaultGridModel* gridModel() const { return model_; }

    int columnWidth() const;
    int contentHeight() const;
    // Measures the cards near the part of the grid that shows (called when the page scrolls);
    // whether the grid was laid out again.
    bool measureNearVisible();
    // Whether a card's height is measured, not estimated (tests).
    bool isMeasured(const QUuid& id) const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The accessible card of a row (name: its title; press opens it), made on first request.
    QAccessibleInterface* accessibleCard(int row) const;
    // Asks for the row's card as a click would.
    void pressCard(int row);

Q_SIGNALS:
    // "Delete" was chosen in the context menu of this document's card.
    void deleteRequested(const QUuid& documentId);
    // Rows above the visible part changed height by `delta`: the page keeps its content still
    // by scrolling as much.
    void contentShiftedAbove(int delta);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override { return 0; }
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
    void updateGeometries() override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Tells assistive technology which card is current now (and which was before).
    void tellCurrent(const QModelIndex& previous);
    // A card's measured height (only measured heights are kept).
    struct Height
    {
        int value = 0;
        // What the height was taken from: the document's strings share their data.
        const QChar* title = nullptr;
        const char* content = nullptr;
        qsizetype titleSize = -1;
        qsizetype contentSize = -1;
        bool hasTags = false;
    };
    static bool fits(const Height& height, const VaultDocument& document);

    void relayout();
    // The cards in sight have their shadows blurred, and those to be painted for the first time
    // their memory readied, on workers.
    void prepareCardsInSight();
    VaultCardDelegate* delegate() const;
    // Row tops from the heights known now, every card estimated or only those of the first rows
    // (the others at their mean until all is at rest); whether any row moved.
    bool computeRowTops(bool estimateEvery = false);
    // Gives every card of the list its estimate (those past the first rows have the mean until
    // then) and lays the grid out again.
    void estimateAll();
    int cardHeight(int row, bool measure);
    int estimate(const VaultDocument& document);
    QRect cellRect(int row) const;
    QRect cardRect(int row) const;
    int rowCountOfGrid() const;
    int gridRowAt(int y) const;
    // Measures the cards of the rows in sight and as many screens above and below; whether the
    // grid was laid out again.
    bool measureAround(int screens);
    // Measures the cards of the grid rows from first to last; whether a row's height changed.
    bool measureRows(int first, int last, int aboveY, int* shiftAbove);
    QRect visibleArea() const;
    QHash<QUuid, Height>& heights();
    const QHash<QUuid, Height>* heightsIfAny() const;

    void forgetAccessibleCards();
    // The height known for the document at a position of the full list, for this list and width:
    // a relayout per keystroke reads thousands of them.
    struct Slot
    {
        int value = -1;
        bool measured = false;
    };
    Slot& slotFor(int position);
    const Slot* knownSlot(int position) const;

    VaultGridModel* model_ = nullptr;
    mutable QHash<int, unsigned> accessibleCards_;
    // Per column width (rounded), the heights of the cards laid out at it.
    QHash<int, QHash<QUuid, Height>> heightsByWidth_;
    QList<int> widthsUsed_;
    QList<Slot> slots_;
    quint64 slotsGeneration_ = 0;
    int slotsWidth_ = -1;
    // Top of each grid row, and the end of the last one.
    QList<int> rowTops_;
    // Not painted since it came on screen.
    bool awaitingPaint_ = true;
    // The list or the width changed while the grid was hidden.
    bool relayoutPending_ = false;
    // Rows estimated at once when a list is laid out: more than any screen shows.
    static constexpr int rowsEstimatedAtOnce = 128;
    bool estimatesScheduled_ = false;
};

} // namespace zered
