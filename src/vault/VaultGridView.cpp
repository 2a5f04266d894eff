#include "vault/VaultGridView.h"

#include "design/Accessibility.h"
#include "design/AnimationActivity.h"
#include "design/Compositor.h"
#include "design/ControlFeedback.h"
#include "design/Fonts.h"
#include "design/PictureFade.h"
#include "design/Shadow.h"
#include "vault/DeleteMenu.h"
#include "vault/VaultCard.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace zered {

namespace {

constexpr qsizetype keptWidths = 3;
// Rows this far (in screens) above and below what shows are measured ahead of scrolling.
constexpr int measuredScreens = 1;

// A card of the grid for assistive technology and tests: a button named by the title.
class CardAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    CardAccessible(VaultGridView* view, int row)
        : view_(view)
        , row_(row)
    {}

    bool isValid() const override
    {
        return view_ && view_->gridModel() && row_ < view_->gridModel()->rowCount();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(view_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        return view_->gridModel()->document(row_).title;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = view_->visualRect(view_->gridModel()->index(row_));
        return QRect(view_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = true;
        // The current card (the one the ring is on) is the list's selected, focused item.
        s.selectable = true;
        s.selected = isValid() && view_->currentIndex().row() == row_;
        s.focused = s.selected && view_->hasFocus();
        s.invisible =
            !isValid() || view_->viewport()
                              ->visibleRegion()
                              .intersected(view_->visualRect(view_->gridModel()->index(row_)))
                              .isEmpty();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && isValid() && !Accessibility::isCovered(view_))
            view_->pressCard(row_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<VaultGridView> view_;
    int row_;
};

class GridAccessible : public QAccessibleWidget
{
public:
    explicit GridAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::List)
    {}

    VaultGridView* view() const { return static_cast<VaultGridView*>(widget()); }
    void doAction(const QString& name) override
    {
        if (!Accessibility::isCovered(view()))
            QAccessibleWidget::doAction(name);
    }
    int childCount() const override
    {
        return view()->gridModel() ? view()->gridModel()->rowCount() : 0;
    }
    QAccessibleInterface* child(int index) const override
    {
        return index >= 0 && index < childCount() ? view()->accessibleCard(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            if (view()->accessibleCard(i) == child)
                return i;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? view()->accessibleCard(index.row()) : nullptr;
    }
};

QAccessibleInterface* gridFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("zered::VaultGridView") && object && object->isWidgetType())
        return new GridAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

// ---- model ------------------------------------------------------------------------------------

VaultGridModel::VaultGridModel(QObject* parent)
    : QAbstractListModel(parent)
{}

void VaultGridModel::setDocuments(const QList<VaultDocument>* items, QList<int> positions,
                                  bool newItems)
{
    beginResetModel();
    if (newItems || items != items_)
        ++itemsGeneration_;
    items_ = items;
    positions_ = items ? std::move(positions) : QList<int>{};
    endResetModel();
}

int VaultGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(positions_.size());
}

QVariant VaultGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= positions_.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return document(index.row()).title;
    default:
        return {};
    }
}

// ---- delegate ---------------------------------------------------------------------------------

void VaultCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    const auto* model = qobject_cast<const VaultGridModel*>(index.model());
    if (!model)
        return;
    const VaultDocument& document = model->document(index.row());
    // A card comes back often while a search is typed and erased: it is painted once per look
    // and size, then copied.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QString key = VaultCard::cacheKey(document, option.rect.size(), dpr);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = blankCard(option.rect.size() * dpr, dpr);
        QPainter p(&pixmap);
        VaultCard(document, option.rect.width())
            .paint(p, QRectF(QPointF(), QSizeF(option.rect.size())));
        p.end();
        QPixmapCache::insert(key, pixmap);
    }
    painter->drawPixmap(option.rect.topLeft(), pixmap);
}

QPixmap VaultCardDelegate::blankCard(QSize pixels, qreal devicePixelRatio) const
{
    // Memory readied for it is used only once ready: waiting for it would hold the frame as
    // long as touching fresh memory here.
    for (qsizetype i = 0; i < readied_.size(); ++i) {
        Readied& readied = readied_[i];
        if (readied.pixels != pixels || readied.devicePixelRatio != devicePixelRatio ||
            !readied.image.isFinished() || readied.image.resultCount() == 0)
            continue;
        QPixmap pixmap = QPixmap::fromImage(readied.image.takeResult());
        readied_.removeAt(i);
        pixmap.setDevicePixelRatio(devicePixelRatio);
        return pixmap;
    }
    QPixmap pixmap(pixels);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void VaultCardDelegate::readyCards(const QList<QSize>& pixels, qreal devicePixelRatio)
{
    QList<QSize> missing = pixels;
    QList<Readied> kept;
    for (Readied& readied : readied_) {
        const qsizetype at =
            readied.devicePixelRatio == devicePixelRatio ? missing.indexOf(readied.pixels) : -1;
        if (at < 0) {
            readied.image.cancel();
            continue;
        }
        missing.removeAt(at);
        kept.append(std::move(readied));
    }
    for (const QSize& size : std::as_const(missing))
        kept.append({size, devicePixelRatio, PictureFade::blankOnWorker(size, devicePixelRatio)});
    readied_ = std::move(kept);
}

void VaultCardDelegate::dropReadiedCards()
{
    for (Readied& readied : readied_)
        readied.image.cancel();
    readied_.clear();
}

QSize VaultCardDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    const auto* model = qobject_cast<const VaultGridModel*>(index.model());
    if (!model)
        return {};
    const qreal height =
        VaultCard::heightForWidth(model->document(index.row()), option.rect.width());
    return {option.rect.width(), int(std::ceil(height))};
}

// ---- view -------------------------------------------------------------------------------------

VaultGridView::VaultGridView(QWidget* parent)
    : QAbstractItemView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    ControlFeedback::setFocusRadius(this, VaultCard::cornerRadius);
    static const bool factoryInstalled = [] {
        Accessibility::installFactory(gridFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setItemDelegate(new VaultCardDelegate(this));
    setAccessibleName(tr("Documents"));
    setModel(new VaultGridModel(this));
    // With an assistive client listening, the interface is made as soon as the widget reports
    // anything, even from a base class's constructor, when it cannot be the grid's yet; it
    // would stay a plain scroll area for good, with no cards. Made again as the list of cards.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this);
    if (made && !dynamic_cast<GridAccessible*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

VaultGridView::~VaultGridView()
{
    forgetAccessibleCards();
}

QAccessibleInterface* VaultGridView::accessibleCard(int row) const
{
    if (const auto it = accessibleCards_.constFind(row); it != accessibleCards_.cend())
        return QAccessible::accessibleInterface(*it);
    auto* card = new CardAccessible(const_cast<VaultGridView*>(this), row);
    accessibleCards_.insert(row, QAccessible::registerAccessibleInterface(card));
    return card;
}

void VaultGridView::forgetAccessibleCards()
{
    for (const unsigned id : std::as_const(accessibleCards_))
        QAccessible::deleteAccessibleInterface(id);
    accessibleCards_.clear();
}

void VaultGridView::pressCard(int row)
{
    if (model_ && row >= 0 && row < model_->rowCount())
        Q_EMIT clicked(model_->index(row));
}

void VaultGridView::setModel(QAbstractItemModel* model)
{
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    QAbstractItemView::setModel(model);
    model_ = qobject_cast<VaultGridModel*>(model);
    if (model_) {
        connect(model_, &QAbstractItemModel::modelAboutToBeReset, this,
                &VaultGridView::forgetAccessibleCards);
        connect(model_, &QAbstractItemModel::modelReset, this, &VaultGridView::relayout);
    }
    relayout();
}

int VaultGridView::columnWidth() const
{
    return std::max(10, (viewport()->width() - spacing) / 2);
}

int VaultGridView::contentHeight() const
{
    return rowTops_.isEmpty() ? 0 : rowTops_.constLast();
}

int VaultGridView::rowCountOfGrid() const
{
    return model_ ? int((model_->rowCount() + 1) / 2) : 0;
}

QHash<QUuid, VaultGridView::Height>& VaultGridView::heights()
{
    const int key = columnWidth();
    if (!heightsByWidth_.contains(key)) {
        widthsUsed_.append(key);
        if (widthsUsed_.size() > keptWidths)
            heightsByWidth_.remove(widthsUsed_.takeFirst());
    }
    return heightsByWidth_[key];
}

const QHash<QUuid, VaultGridView::Height>* VaultGridView::heightsIfAny() const
{
    const auto it = heightsByWidth_.constFind(columnWidth());
    return it == heightsByWidth_.cend() ? nullptr : &*it;
}

VaultGridView::Slot& VaultGridView::slotFor(int position)
{
    const int width = columnWidth();
    if (slotsGeneration_ != model_->itemsGeneration() || slotsWidth_ != width) {
        slots_.clear();
        slotsGeneration_ = model_->itemsGeneration();
        slotsWidth_ = width;
    }
    if (position >= slots_.size())
        slots_.resize(std::max<qsizetype>(
            position + 1,
            model_->positions().isEmpty()
                ? 0
                : *std::max_element(model_->positions().cbegin(), model_->positions().cend()) + 1));
    return slots_[position];
}

const VaultGridView::Slot* VaultGridView::knownSlot(int position) const
{
    if (!model_ || slotsGeneration_ != model_->itemsGeneration() || slotsWidth_ != columnWidth() ||
        position >= slots_.size() || slots_[position].value < 0)
        return nullptr;
    return &slots_[position];
}

bool VaultGridView::isMeasured(const QUuid& id) const
{
    const QHash<QUuid, Height>* table = heightsIfAny();
    return table && table->contains(id);
}

namespace {

// Where a document's text lies, read without a copy of it: a copy counts a reference in the text's
// own block, and a relayout of a new grid reads thousands of them, each elsewhere in memory.
std::pair<const char*, qsizetype> contentBytes(const VaultDocument& document)
{
    if (!document.contentText)
        return {nullptr, 0};
    const QByteArray& utf8 = document.contentText->utf8();
    return {utf8.constData(), utf8.size()};
}

} // namespace

bool VaultGridView::fits(const Height& height, const VaultDocument& document)
{
    const auto [content, contentSize] = contentBytes(document);
    return height.title == document.title.constData() &&
           height.titleSize == document.title.size() && height.content == content &&
           height.contentSize == contentSize && height.hasTags == !document.tags.isEmpty();
}

int VaultGridView::estimate(const VaultDocument& document)
{
    // Arithmetic only: thousands of cards get one before any is laid out, so the fonts' figures
    // are looked up once, not per card.
    static const qreal titleCharWidth =
        QFontMetricsF(Fonts::instrumentSans(13, QFont::DemiBold)).averageCharWidth();
    static const qreal excerptCharWidth =
        QFontMetricsF(Fonts::instrumentSans(11)).averageCharWidth();
    const qreal width = std::max(1, columnWidth() - 32);
    const int titleLines =
        document.title.isEmpty() ? 0 : (document.title.size() * titleCharWidth > width ? 2 : 1);
    // A long text fills the card's three lines whatever it holds: only a short one is read (its
    // line breaks count, and it may be a PDF's placeholder), as a Vault's texts run to tens of
    // megabytes. A card measured shows what its whole text decides.
    int excerptLines = 0;
    if (const qsizetype size = document.contentText ? document.contentText->size() : 0; size > 0) {
        qreal lines = std::ceil(size * excerptCharWidth / width);
        bool shown = true;
        if (lines < VaultCard::excerptLineLimit) {
            const PackedText& text = *document.contentText;
            shown = !VaultCard::holdsPdfPlaceholder(text);
            lines += qreal(text.utf8().count('\n'));
        }
        if (shown)
            excerptLines = int(std::clamp<qreal>(lines, 1, VaultCard::excerptLineLimit));
    }
    return int(
        std::ceil(VaultCard::estimatedHeight(titleLines, excerptLines, !document.tags.isEmpty())));
}

int VaultGridView::cardHeight(int row, bool measure)
{
    if (!model_ || row >= model_->rowCount())
        return 0;
    Slot& slot = slotFor(model_->positions()[row]);
    if (slot.value >= 0 && (slot.measured || !measure))
        return slot.value;
    const VaultDocument& document = model_->document(row);
    // Only measured heights are remembered beyond this list: an estimate is a few sums, cheaper
    // to make again than to keep for thousands of cards (a first visit inserted one per card).
    if (const QHash<QUuid, Height>* known = heightsIfAny(); known && !known->isEmpty()) {
        const auto it = known->constFind(document.id);
        if (it != known->cend() && fits(*it, document)) {
            slot = Slot{it->value, true};
            return it->value;
        }
    }
    if (!measure) {
        slot = Slot{estimate(document), false};
        return slot.value;
    }
    Height h;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, columnWidth(), 0);
    h.value = itemDelegate()->sizeHint(option, model_->index(row)).height();
    h.title = document.title.constData();
    h.titleSize = document.title.size();
    std::tie(h.content, h.contentSize) = contentBytes(document);
    h.hasTags = !document.tags.isEmpty();
    heights().insert(document.id, h);
    slot = Slot{h.value, true};
    return h.value;
}

bool VaultGridView::computeRowTops(bool estimateEvery)
{
    const int rows = rowCountOfGrid();
    QList<int> tops(rows + 1);
    // Past the first rows a card not yet estimated takes the rows' mean height for now: an
    // estimate reads the document, and thousands of them, each elsewhere in memory, would cost a
    // tab's first frame a few milliseconds. The rest are estimated once all is at rest.
    const int estimatedNow = estimateEvery ? rows : std::min(rows, rowsEstimatedAtOnce);
    // -1 for a card with no height yet; a second column left empty has none to wait for.
    const auto known = [this](int row) {
        if (row >= model_->rowCount())
            return 0;
        const Slot* slot = knownSlot(model_->positions()[row]);
        return slot ? slot->value : -1;
    };
    int y = 0;
    int typical = 0;
    bool deferred = false;
    for (int r = 0; r < rows; ++r) {
        tops[r] = y;
        int height = 0;
        if (r < estimatedNow) {
            height = std::max(cardHeight(2 * r, false), cardHeight(2 * r + 1, false));
        } else {
            if (r == estimatedNow)
                typical = (y - r * spacing) / std::max(1, r);
            const int left = known(2 * r);
            const int right = known(2 * r + 1);
            const bool waiting = left < 0 || right < 0;
            deferred = deferred || waiting;
            height = std::max({left, right, waiting ? typical : 0});
        }
        y += height + (r + 1 < rows ? spacing : 0);
    }
    tops[rows] = y;
    if (deferred && !estimatesScheduled_) {
        estimatesScheduled_ = true;
        // After this turn: the page being shown starts its fade in it.
        QTimer::singleShot(0, this, [this] {
            AnimationActivity::shared().whenSettled(this, [this] { estimateAll(); });
        });
    }
    const bool moved = tops != rowTops_;
    rowTops_ = std::move(tops);
    return moved;
}

void VaultGridView::estimateAll()
{
    estimatesScheduled_ = false;
    if (!isVisible()) {
        relayoutPending_ = true; // and estimated in full once at rest again
        return;
    }
    const QRect visible = visibleArea();
    const int anchor = visible.isEmpty() ? -1 : gridRowAt(visible.top());
    const int anchorTop = anchor >= 0 ? rowTops_.value(anchor) : 0;
    if (!computeRowTops(true))
        return;
    // The rows that show keep their place (the page scrolls by what changed above them): only
    // the grid's height changes, and nothing in sight is painted again for it.
    if (const int height = contentHeight(); height != this->height())
        setFixedHeight(height);
    if (anchor >= 0 && rowTops_.value(anchor) != anchorTop) {
        viewport()->update();
        Q_EMIT contentShiftedAbove(rowTops_.value(anchor) - anchorTop);
    }
}

void VaultGridView::relayout()
{
    // Laid out when it shows, at the width it shows at: a tab being built sets its list before
    // its page is laid out, and a list of thousands would be laid out there for nothing.
    if (!isVisible()) {
        relayoutPending_ = true;
        return;
    }
    relayoutPending_ = false;
    computeRowTops();
    const int height = contentHeight();
    if (height != this->height() || minimumHeight() != height || maximumHeight() != height)
        setFixedHeight(height);
    viewport()->update();
    prepareCardsInSight();
}

void VaultGridView::prepareCardsInSight()
{
    // Blurred on workers until they are painted; and a grid just come on screen (the picture of
    // an arriving tab) would otherwise touch a card's worth of fresh memory for each card.
    const QRect visible = visibleArea();
    const bool shadows = Glass::blends(this);
    if (!model_ || visible.isEmpty() || (!shadows && !awaitingPaint_))
        return;
    const qreal dpr = devicePixelRatioF();
    QList<QSize> sizes;
    QList<QSize> blanks;
    const int last = std::min(2 * gridRowAt(visible.bottom()) + 1, model_->rowCount() - 1);
    for (int row = 2 * gridRowAt(visible.top()); row <= last; ++row) {
        const QRect card = cardRect(row);
        if (shadows && !sizes.contains(card.size())) {
            sizes.append(card.size());
            VaultCard::prepareShadow(card);
        }
        QPixmap painted;
        if (awaitingPaint_ &&
            !QPixmapCache::find(VaultCard::cacheKey(model_->document(row), card.size(), dpr),
                                &painted))
            blanks.append(card.size() * dpr);
    }
    if (awaitingPaint_)
        delegate()->readyCards(blanks, dpr);
}

VaultCardDelegate* VaultGridView::delegate() const
{
    return static_cast<VaultCardDelegate*>(itemDelegate());
}

int VaultGridView::gridRowAt(int y) const
{
    const int rows = rowCountOfGrid();
    if (rows == 0)
        return -1;
    // The last row whose top is at or above y.
    const auto it = std::upper_bound(rowTops_.cbegin(), rowTops_.cbegin() + rows, y);
    return std::clamp(int(it - rowTops_.cbegin()) - 1, 0, rows - 1);
}

QRect VaultGridView::cellRect(int row) const
{
    const int r = row / 2;
    const int w = columnWidth();
    // The second column ends at the trailing edge; an odd pixel goes to the gap.
    const int x = row % 2 == 0 ? 0 : std::max(w + spacing, viewport()->width() - w);
    const int top = rowTops_.value(r);
    const int bottom = rowTops_.value(r + 1) - (r + 1 < rowCountOfGrid() ? spacing : 0);
    return {x, top, w, std::max(0, bottom - top)};
}

QRect VaultGridView::cardRect(int row) const
{
    const QRect cell = cellRect(row);
    int h = cell.height();
    if (const Slot* slot = model_ ? knownSlot(model_->positions()[row]) : nullptr)
        h = std::min(h, slot->value);
    return {cell.x(), cell.y() + (cell.height() - h) / 2, cell.width(), h};
}

QRect VaultGridView::visibleArea() const
{
    return viewport()->visibleRegion().boundingRect();
}

bool VaultGridView::measureRows(int first, int last, int aboveY, int* shiftAbove)
{
    bool changed = false;
    for (int r = first; r <= last && r >= 0; ++r) {
        const QRect cell = cellRect(2 * r);
        const int measured = std::max(cardHeight(2 * r, true), cardHeight(2 * r + 1, true));
        if (measured == cell.height())
            continue;
        changed = true;
        if (shiftAbove && cell.bottom() < aboveY)
            *shiftAbove += measured - cell.height();
    }
    return changed;
}

bool VaultGridView::measureNearVisible()
{
    return measureAround(measuredScreens);
}

bool VaultGridView::measureAround(int screens)
{
    const QRect visible = visibleArea();
    if (visible.isEmpty() || rowCountOfGrid() == 0)
        return false;
    const int top = visible.top() - screens * visible.height();
    const int bottom = visible.bottom() + screens * visible.height();
    int shiftAbove = 0;
    bool changed = false;
    // Measured rows move the ones below them; a few passes settle what ends up near the screen.
    for (int pass = 0; pass < 4; ++pass) {
        if (!measureRows(gridRowAt(top), gridRowAt(bottom), visible.top(), &shiftAbove))
            break;
        changed = true;
        computeRowTops();
    }
    if (!changed)
        return false;
    relayout();
    if (shiftAbove != 0)
        Q_EMIT contentShiftedAbove(shiftAbove);
    return true;
}

QRect VaultGridView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || !model_ || index.row() >= model_->rowCount())
        return {};
    return cardRect(index.row());
}

void VaultGridView::scrollTo(const QModelIndex&, ScrollHint)
{}

QModelIndex VaultGridView::indexAt(const QPoint& point) const
{
    if (!model_ || model_->rowCount() == 0)
        return {};
    const int r = gridRowAt(point.y());
    for (int row : {2 * r, 2 * r + 1}) {
        if (row < model_->rowCount() && cardRect(row).contains(point))
            return model_->index(row);
    }
    return {};
}

QModelIndex VaultGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    if (!model_ || model_->rowCount() == 0)
        return {};
    const int count = model_->rowCount();
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    int row = current;
    switch (action) {
    case MoveLeft:
    case MovePrevious:
        row = current - 1;
        break;
    case MoveRight:
    case MoveNext:
        row = current + 1;
        break;
    case MoveUp:
        row = current - 2;
        break;
    case MoveDown:
        row = current < 0 ? 0 : current + 2;
        break;
    case MoveHome:
    case MovePageUp:
        row = 0;
        break;
    case MoveEnd:
    case MovePageDown:
        row = count - 1;
        break;
    }
    return model_->index(std::clamp(row, 0, count - 1));
}

void VaultGridView::updateGeometries()
{
    // Nothing scrolls here; the page's scroll area does.
}

QSize VaultGridView::sizeHint() const
{
    return {QAbstractItemView::sizeHint().width(), int(std::ceil(contentHeight()))};
}

QSize VaultGridView::minimumSizeHint() const
{
    return {0, int(std::ceil(contentHeight()))};
}

void VaultGridView::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) {
        relayout();
        // A grid coming on screen measures what shows first and the rest once all is at rest
        // (its showing does both); one resized on screen measures around what shows now.
        if (isVisible() && !awaitingPaint_)
            QTimer::singleShot(0, this, &VaultGridView::measureNearVisible);
    }
}

void VaultGridView::showEvent(QShowEvent* event)
{
    QAbstractItemView::showEvent(event);
    if (relayoutPending_)
        relayout();
}

bool VaultGridView::viewportEvent(QEvent* event)
{
    // A grid that comes on screen measures what shows before anything else, and what lies
    // around it once all is at rest: rows measured below would change the height of a page
    // still fading in, whose picture would then be taken again.
    if (event->type() == QEvent::Show) {
        awaitingPaint_ = true;
        QTimer::singleShot(0, this, [this] {
            if (!measureAround(0))
                prepareCardsInSight();
            AnimationActivity::shared().whenSettled(this, [this] { measureNearVisible(); });
        });
    } else if (event->type() == QEvent::Hide) {
        delegate()->dropReadiedCards();
    }
    return QAbstractItemView::viewportEvent(event);
}

void VaultGridView::paintEvent(QPaintEvent* event)
{
    if (!model_ || model_->rowCount() == 0)
        return;
    const QRect area = event->rect();
    // Cards that come into view unmeasured (after a jump of the scroll bar) are measured now;
    // the grid takes its new height once this paint is done.
    if (measureRows(gridRowAt(area.top()), gridRowAt(area.bottom()), 0, nullptr) &&
        computeRowTops())
        QTimer::singleShot(0, this, &VaultGridView::relayout);
    const int first = gridRowAt(area.top());
    const int last = gridRowAt(area.bottom());
    const int count = model_->rowCount();

    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    for (int row = 2 * first; row <= 2 * last + 1 && row < count; ++row)
        VaultCard::paintShadow(painter, cardRect(row));
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int row = 2 * first; row <= 2 * last + 1 && row < count; ++row) {
        option.rect = cardRect(row);
        itemDelegate()->paint(&painter, option, model_->index(row));
    }
    if (awaitingPaint_ && area.contains(visibleArea())) {
        awaitingPaint_ = false;
        delegate()->dropReadiedCards();
    }
}

void VaultGridView::keyPressEvent(QKeyEvent* event)
{
    // Space opens the current card as Return does, as it presses a focused button.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier &&
        currentIndex().isValid()) {
        if (!event->isAutoRepeat())
            Q_EMIT activated(currentIndex());
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

void VaultGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    tellCurrent(previous);
}

void VaultGridView::focusInEvent(QFocusEvent* event)
{
    QAbstractItemView::focusInEvent(event);
    tellCurrent({});
}

void VaultGridView::tellCurrent(const QModelIndex& previous)
{
    // A screen reader follows the ring from card to card: the card that lost the selection and
    // the one that has it, then the focus on it.
    if (!QAccessible::isActive())
        return;
    const QModelIndex current = currentIndex();
    for (const QModelIndex& index : {previous, current}) {
        if (!index.isValid())
            continue;
        QAccessible::State changed;
        changed.selected = true;
        changed.focused = true;
        QAccessibleStateChangeEvent event(accessibleCard(index.row()), changed);
        QAccessible::updateAccessibility(&event);
    }
    if (current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
}

void VaultGridView::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard (the Menu key, Shift+F10) the menu is the current card's, shown on it.
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    const QModelIndex index =
        keyboard ? currentIndex() : indexAt(viewport()->mapFrom(this, event->pos()));
    if (!index.isValid())
        return;
    // The cards may be filtered, reloaded or deleted while the menu is open: it names its
    // document by id.
    const QUuid id = model_->document(index.row()).id;
    const QPoint at =
        keyboard ? viewport()->mapToGlobal(visualRect(index).center()) : event->globalPos();
    popUpDeleteMenu(this, at, tr("Delete"), [this, id] { Q_EMIT deleteRequested(id); });
}

} // namespace zered
