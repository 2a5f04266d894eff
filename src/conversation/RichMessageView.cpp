#include "conversation/RichMessageView.h"

#include "conversation/CheckCircle.h"
#include "design/ButtonAccessible.h"
#include "design/Color.h"
#include "design/Divider.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/StyledTextView.h"
#include "design/Tween.h"
#include "model/UnicodeText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace zered {

namespace {

// A small painted mark beside a block's text: the bullet's dot, the numbered item's badge.
class Mark : public QWidget
{
public:
    using Painter = std::function<void(QPainter&, const QWidget&)>;
    Mark(QSize size, Painter painter, QWidget* parent)
        : QWidget(parent)
        , painter_(std::move(painter))
    {
        setFixedSize(size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        painter_(p, *this);
    }

private:
    Painter painter_;
};

// What a block's text is set in and what surrounds it, for its view and for its measure.
struct Shape
{
    QFont font;
    qreal lineSpacing = 0;
    bool styled = true;
    int indent = 0;     // the width beside the text: marks, gaps, margins
    int markHeight = 0; // the mark beside the text, when taller
    int topMargin = 0;
    int bottomMargin = 0;
};

constexpr int columnSpacing = 6;
constexpr int dividerHeight = 9;
// Beyond what is shown, blocks are built this far ahead, and let go beyond twice as far.
constexpr int buildMargin = 600;
// Before the view is shown, its first blocks are built (short notes: all of them).
constexpr int firstBuilt = 1500;
// The width guessed with before the view has one.
constexpr int nominalWidth = 600;

Shape shapeOf(const MarkdownBlock& block)
{
    switch (block.kind) {
    case MarkdownBlock::Kind::Header: {
        const qreal size = block.level == 1 ? 20 : block.level == 2 ? 17 : 15;
        const QFont::Weight weight = block.level == 1 ? QFont::Bold : QFont::DemiBold;
        // A header shows its text exactly as written: no inline styling.
        return {Fonts::system(size, weight), 0, false, 0, 0, block.level == 1 ? 8 : 4, 2};
    }
    case MarkdownBlock::Kind::Bullet:
        return {Fonts::system(14), 3, true, 5 + 10, 12, 0, 0};
    case MarkdownBlock::Kind::NumberedItem:
        return {Fonts::system(14), 3, true, 24 + 12, 25, 2, 2};
    case MarkdownBlock::Kind::Checkbox:
        return {Fonts::system(14), 3, true, 8 + 20 + 10 + 8, 21, 4, 4};
    case MarkdownBlock::Kind::Text:
    case MarkdownBlock::Kind::Divider:
        break;
    }
    return {Fonts::system(15), 4, true, 0, 0, 0, 0};
}

StyledTextView* textView(const QString& text, bool styled, const QFont& font, qreal lineSpacing,
                         QWidget* parent)
{
    auto* view = new StyledTextView(parent);
    view->setTextFont(font);
    view->setLineSpacing(lineSpacing);
    view->setTextColor(Color::zeredTextPrimary());
    view->setRuns(RichMessageView::shownRuns(text, styled));
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    return view;
}

QWidget* padded(QWidget* content, const QMargins& margins, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->addWidget(content);
    content->setParent(box);
    return box;
}

// A row of a mark and a text, aligned at the top.
QWidget* markedRow(QWidget* mark, QWidget* text, int spacing, const QMargins& margins,
                   QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    mark->setParent(row);
    text->setParent(row);
    layout->addWidget(mark, 0, Qt::AlignTop);
    layout->addWidget(text, 1, Qt::AlignTop);
    return row;
}

StyledTextView* textView(const MarkdownBlock& block, QWidget* parent)
{
    const Shape shape = shapeOf(block);
    return textView(block.text, shape.styled, shape.font, shape.lineSpacing, parent);
}

QWidget* headerView(const MarkdownBlock& block, QWidget* parent)
{
    const Shape shape = shapeOf(block);
    return padded(textView(block, parent), QMargins(0, shape.topMargin, 0, shape.bottomMargin),
                  parent);
}

QWidget* bulletView(const MarkdownBlock& block, QWidget* parent)
{
    auto* dot = new Mark(
        QSize(5, 12),
        [](QPainter& p, const QWidget&) {
            p.setPen(Qt::NoPen);
            p.setBrush(Color::zeredTextSecondary());
            p.drawEllipse(QRectF(0, 7, 5, 5));
        },
        parent);
    return markedRow(dot, textView(block, parent), 10, {}, parent);
}

QWidget* numberedView(const MarkdownBlock& block, QWidget* parent)
{
    const QString number = QString::number(block.number);
    auto* badge = new Mark(
        QSize(24, 25),
        [number](QPainter& p, const QWidget& w) {
            const QRectF circle(0, 1, 24, 24);
            p.setPen(Qt::NoPen);
            p.setBrush(Color::zeredPinkAlias());
            p.drawEllipse(circle);
            const QFont font = Fonts::system(12, QFont::Bold);
            p.setFont(font);
            p.setPen(Qt::white);
            // A number too long for the badge is cut, as a label in a fixed frame would be.
            p.drawText(circle, Qt::AlignCenter,
                       QFontMetrics(font).elidedText(number, Qt::ElideRight, int(circle.width())));
            Q_UNUSED(w);
        },
        parent);
    return markedRow(badge, textView(block, parent), 12, QMargins(0, 2, 0, 2), parent);
}

QWidget* dividerView(QWidget* parent)
{
    auto* line = new Divider(parent);
    line->setMargins(QMargins(0, 4, 0, 4));
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

// The size a layout would give a view aligned in its column.
QSize itemHint(const QWidget* view)
{
    return view->sizeHint()
        .expandedTo(view->minimumSizeHint())
        .boundedTo(view->maximumSize())
        .expandedTo(view->minimumSize());
}

bool sameShape(const QList<MarkdownBlock>& a, const QList<MarkdownBlock>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        MarkdownBlock x = a.at(i);
        x.checked = b.at(i).checked;
        if (!(x == b.at(i)))
            return false;
    }
    return true;
}

} // namespace

// A task line: its round box and its text on a row that takes clicks anywhere.
class RichMessageView::CheckboxRow : public QAbstractButton
{
public:
    CheckboxRow(const MarkdownBlock& block, bool ticked, QWidget* parent)
        : QAbstractButton(parent)
        , block_(block)
        , tick_(new Tween(ticked ? 1 : 0, this))
    {
        ButtonAccessible::setCheckable(this);
        setChecked(ticked);
        setAccessibleName(block.text);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(10);
        auto* box = new Mark(
            QSize(20, 21),
            [this](QPainter& p, const QWidget&) {
                paintCheckCircle(p, QRectF(0, 1, 20, 20), tick_->value(), 10);
            },
            this);
        text_ = textView(block, this);
        row->addWidget(box, 0, Qt::AlignTop);
        row->addWidget(text_, 1, Qt::AlignTop);
        connect(tick_, &Tween::changed, this, [this, box] {
            box->update();
            update();
            text_->setTextColor(
                Color::mix(Color::zeredTextPrimary(), Color::zeredTextSecondary(), tick_->value()));
        });
        text_->setTextColor(ticked ? Color::zeredTextSecondary() : Color::zeredTextPrimary());
        text_->setStrikeOut(ticked);
    }

    const MarkdownBlock& block() const { return block_; }
    void setBlock(const MarkdownBlock& block) { block_ = block; }
    void showTicked(bool ticked, bool animated)
    {
        setChecked(ticked);
        text_->setStrikeOut(ticked);
        // Already there or on its way: a second ask must not restart the motion.
        const double end = ticked ? 1 : 0;
        if (tick_->target() != end)
            tick_->moveTo(end, animated ? std::optional(Curve::easeInOut(0.15)) : std::nullopt);
    }

protected:
    // A click reports itself; what the box then shows is the view's to say.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override
    {
        const double t = tick_->value();
        if (t <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(Glass::roundedRect(QRectF(rect()), 8), Color::withOpacity(Qt::black, 0.03 * t));
    }

private:
    MarkdownBlock block_;
    Tween* tick_;
    StyledTextView* text_;
};

RichMessageView::RichMessageView(const QString& content, const QUuid& messageId,
                                 ContentUpdate onContentUpdate, QWidget* parent)
    : QWidget(parent)
    , content_(content)
    , messageId_(messageId)
    , onContentUpdate_(std::move(onContentUpdate))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    measuring_.setSingleShot(true);
    measuring_.setInterval(0);
    connect(&measuring_, &QTimer::timeout, this, &RichMessageView::measureSome);
    rebuild();
}

void RichMessageView::setContent(const QString& content)
{
    if (content == content_)
        return;
    content_ = content;
    flipped_.clear();
    rebuild();
}

QList<QAbstractButton*> RichMessageView::checkboxes() const
{
    QList<QAbstractButton*> rows;
    for (QWidget* view : blockViews_)
        if (auto* row = dynamic_cast<CheckboxRow*>(view))
            rows.append(row);
    return rows;
}

bool RichMessageView::isTicked(const MarkdownBlock& block) const
{
    return block.checked != flipped_.contains(block.line);
}

QList<StyledRun> RichMessageView::shownRuns(const QString& text, bool styled)
{
    QList<StyledRun> runs =
        styled ? styledText(text) : QList<StyledRun>{{text, StyledRun::Style::Plain}};
    // The text layout's cost grows faster than the line: past a screenful of characters or a few
    // hundred changes of style, the rest of the line is left out, and the line says so. The
    // note's text itself stays whole.
    qsizetype shown = 0;
    qsizetype kept = 0;
    while (kept < runs.size() && kept < maxRunsShown &&
           shown + runs.at(kept).text.size() <= maxCharactersShown) {
        shown += runs.at(kept).text.size();
        ++kept;
    }
    if (kept == runs.size())
        return runs;
    qsizetype hidden = 0;
    if (kept < maxRunsShown) {
        // The run that crosses the limit shows its beginning, never half a surrogate pair.
        QString& crossing = runs[kept].text;
        qsizetype cut = maxCharactersShown - shown;
        if (cut > 0 && crossing.at(cut - 1).isHighSurrogate())
            --cut;
        hidden += unicode::characterCount(QStringView(crossing).sliced(cut));
        crossing.truncate(cut);
        if (cut > 0)
            ++kept;
        else
            runs.removeAt(kept);
    }
    for (qsizetype i = kept; i < runs.size(); ++i)
        hidden += unicode::characterCount(runs.at(i).text);
    runs.resize(kept);
    runs.append({hidden == 1
                     ? QStringLiteral("…\u2028(1 more character of this line is not shown here)")
                     : QStringLiteral("…\u2028(%1 more characters of this line are not shown here)")
                           .arg(QLocale().toString(hidden)),
                 StyledRun::Style::Italic});
    return runs;
}

int RichMessageView::blockHeight(const MarkdownBlock& block, int width)
{
    if (block.kind == MarkdownBlock::Kind::Divider)
        return dividerHeight;
    const Shape shape = shapeOf(block);
    const QList<StyledRun> runs = shownRuns(block.text, shape.styled);
    const int text =
        StyledTextView::heightFor(runs, shape.font, shape.lineSpacing, width - shape.indent);
    return shape.topMargin + std::max(text, shape.markHeight) + shape.bottomMargin;
}

int RichMessageView::estimate(const MarkdownBlock& block, int width) const
{
    // A guess from the text's length, for the blocks not measured yet; a poor guess only moves the
    // scroll bar's handle until they are. Layouts ask for whole notes at several widths in a pass:
    // the fonts' figures are looked up once per kind of block.
    struct Guess
    {
        qreal lineHeight, lineSpacing, charWidth;
        int indent, markHeight, margins;
    };
    static QHash<int, Guess> guesses;
    if (block.kind == MarkdownBlock::Kind::Divider)
        return dividerHeight;
    const int key =
        int(block.kind) * 8 + (block.kind == MarkdownBlock::Kind::Header ? block.level : 0);
    auto guess = guesses.constFind(key);
    if (guess == guesses.cend()) {
        const Shape shape = shapeOf(block);
        const QFontMetricsF metrics(shape.font);
        guess = guesses.insert(key, {metrics.height(), shape.lineSpacing,
                                     metrics.averageCharWidth(), shape.indent, shape.markHeight,
                                     shape.topMargin + shape.bottomMargin});
    }
    if (width <= 0)
        width = nominalWidth;
    const qreal perLine =
        std::max<qreal>(1, (width - guess->indent) / std::max<qreal>(1, guess->charWidth));
    const int lines = std::max(1, int(std::ceil(block.text.size() / perLine)));
    const int text = int(std::ceil(lines * guess->lineHeight + (lines - 1) * guess->lineSpacing));
    return guess->margins + std::max(text, guess->markHeight);
}

int RichMessageView::total() const
{
    if (blocks_.isEmpty())
        return 0;
    return tops_.constLast() + heights_.constLast();
}

int RichMessageView::heightForWidth(int width) const
{
    // Only the width shown is measured; others are asked while a layout settles, and the heights
    // at the width shown are the best guess for them.
    if (width_ > 0)
        return total();
    int height = 0;
    for (const MarkdownBlock& block : blocks_)
        height += estimate(block, width) + columnSpacing;
    return blocks_.isEmpty() ? 0 : height - columnSpacing;
}

QSize RichMessageView::sizeHint() const
{
    // As wide as the widest block built wants (short notes: the widest of all).
    int width = 0;
    for (const QWidget* view : blockViews_)
        if (view)
            width = std::max(width, itemHint(view).width());
    return {width, heightForWidth(width)};
}

void RichMessageView::rebuild()
{
    const QList<MarkdownBlock> blocks = parseMarkdown(content_);
    if (sameShape(blocks, blocks_)) {
        // Only marks changed (the owner stored a click): the rows stay and keep their motion.
        blocks_ = blocks;
        for (qsizetype i = 0; i < blocks_.size(); ++i) {
            if (auto* row = dynamic_cast<CheckboxRow*>(blockViews_.at(i))) {
                row->setBlock(blocks_.at(i));
                row->showTicked(isTicked(blocks_.at(i)), true);
            }
        }
        return;
    }
    for (QWidget* view : std::as_const(blockViews_)) {
        if (!view)
            continue;
        // Later: a click on one of these rows may be what brought the new text.
        view->hide();
        view->deleteLater();
    }
    blocks_ = blocks;
    blockViews_ = QList<QWidget*>(blocks_.size(), nullptr);
    measured_ = QList<bool>(blocks_.size(), false);
    unmeasured_ = blocks_.size();
    heights_.resize(blocks_.size());
    tops_.resize(blocks_.size());
    for (qsizetype i = 0; i < blocks_.size(); ++i)
        heights_[i] = estimate(blocks_.at(i), width_);
    follow();
    if (unmeasured_ > 0 && width_ > 0)
        measuring_.start();
    updateGeometry();
}

QWidget* RichMessageView::build(const MarkdownBlock& block)
{
    switch (block.kind) {
    case MarkdownBlock::Kind::Header:
        return headerView(block, this);
    case MarkdownBlock::Kind::Bullet:
        return bulletView(block, this);
    case MarkdownBlock::Kind::NumberedItem:
        return numberedView(block, this);
    case MarkdownBlock::Kind::Checkbox: {
        auto* row = new CheckboxRow(block, isTicked(block), this);
        connect(row, &QAbstractButton::clicked, this, [this, row] { click(row->block()); });
        return row;
    }
    case MarkdownBlock::Kind::Text:
        return textView(block, this);
    case MarkdownBlock::Kind::Divider:
        break;
    }
    return dividerView(this);
}

bool RichMessageView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
        watchAncestors();
        follow();
        break;
    case QEvent::Move:
        follow();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool RichMessageView::eventFilter(QObject* watched, QEvent* event)
{
    // A scroll moves an ancestor, not this view: what is shown of it changed all the same.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        follow();
    return QWidget::eventFilter(watched, event);
}

void RichMessageView::watchAncestors()
{
    for (const QPointer<QWidget>& ancestor : std::as_const(watched_))
        if (ancestor)
            ancestor->removeEventFilter(this);
    watched_.clear();
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        ancestor->installEventFilter(this);
        watched_.append(ancestor);
        if (ancestor->isWindow())
            break;
    }
}

void RichMessageView::resizeEvent(QResizeEvent*)
{
    if (width() != width_) {
        // Every block wraps anew: the built ones are measured as they are placed, the rest a few
        // at a time. Until then a block keeps its height at the last width, a closer guess than
        // its length gives while a window is resized step by step.
        const bool first = width_ <= 0;
        width_ = width();
        for (qsizetype i = 0; i < blocks_.size(); ++i) {
            if (first)
                heights_[i] = estimate(blocks_.at(i), width_);
            measured_[i] = false;
        }
        unmeasured_ = blocks_.size();
        if (unmeasured_ > 0)
            measuring_.start();
        updateGeometry();
    }
    follow();
}

void RichMessageView::follow()
{
    if (blocks_.isEmpty())
        return;
    // What the window shows of this view: its rect cut by every ancestor's.
    int from = 0;
    int to = firstBuilt;
    // Nothing of it shown (scrolled away): the blocks stay as they are.
    bool decide = true;
    if (isVisible()) {
        QRect shown = rect();
        for (QWidget* ancestor = parentWidget(); ancestor && !shown.isEmpty();
             ancestor = ancestor->isWindow() ? nullptr : ancestor->parentWidget())
            shown &= QRect(mapFrom(ancestor, QPoint(0, 0)), ancestor->size());
        decide = !shown.isEmpty();
        from = shown.top() - buildMargin;
        to = shown.bottom() + buildMargin;
    }
    const int oldTotal = total();
    int y = 0;
    for (qsizetype i = 0; i < blocks_.size(); ++i) {
        tops_[i] = y;
        bool near = decide && y <= to && y + heights_.at(i) >= from;
        // A block built is placed at its measured height.
        if ((near || blockViews_.at(i)) && !measured_.at(i) && width_ > 0) {
            heights_[i] = blockHeight(blocks_.at(i), width_);
            measured_[i] = true;
            --unmeasured_;
            near = decide && y <= to && y + heights_.at(i) >= from;
        }
        QWidget*& view = blockViews_[i];
        if (near && !view) {
            view = build(blocks_.at(i));
            view->show();
        } else if (view && decide &&
                   (y > to + buildMargin || y + heights_.at(i) < from - buildMargin) &&
                   !view->isAncestorOf(QApplication::focusWidget()) && !view->hasFocus()) {
            // The row with the focus stays: hiding it would hand the focus on, and a scroll area
            // would scroll to where it went.
            view->hide();
            view->deleteLater();
            view = nullptr;
        }
        if (view) {
            const bool full = blocks_.at(i).kind == MarkdownBlock::Kind::Divider;
            const int w = full ? width_ : std::min(width_, itemHint(view).width());
            view->setGeometry(0, y, w, heights_.at(i));
        }
        y += heights_.at(i) + columnSpacing;
    }
    if (total() != oldTotal)
        updateGeometry();
}

void RichMessageView::measureSome()
{
    // A slice well inside a frame; the next one waits for the events that came meanwhile.
    QElapsedTimer slice;
    slice.start();
    for (qsizetype i = 0; i < blocks_.size() && unmeasured_ > 0 && slice.elapsed() < 4; ++i) {
        if (measured_.at(i))
            continue;
        heights_[i] = blockHeight(blocks_.at(i), width_);
        measured_[i] = true;
        --unmeasured_;
    }
    follow();
    if (unmeasured_ > 0)
        measuring_.start();
}

void RichMessageView::click(const MarkdownBlock& clicked)
{
    // Copied: the owner's answer may replace the row that holds it.
    const MarkdownBlock block = clicked;
    const bool ticked = !isTicked(block);
    if (!flipped_.remove(block.line))
        flipped_.insert(block.line);
    for (QWidget* view : std::as_const(blockViews_))
        if (auto* row = dynamic_cast<CheckboxRow*>(view); row && row->block().line == block.line)
            row->showTicked(ticked, true);
    // The text handed over says what the box now shows, on the clicked box's own line.
    if (onContentUpdate_)
        if (const std::optional<QString> text = toggleCheckbox(content_, block.line, ticked))
            onContentUpdate_(*text);
}

} // namespace zered
