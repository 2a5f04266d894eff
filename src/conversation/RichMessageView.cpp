#include "conversation/RichMessageView.h"

#include "conversation/CheckCircle.h"
#include "conversation/EaseBlend.h"
#include "conversation/StyledTextView.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Glass.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace zered {

namespace {

// A small painted mark beside a block's text: the bullet's dot, the numbered item's badge.
class Mark : public QWidget
{
public:
    using Painter = std::function<void(QPainter&, const QWidget&)>;
    Mark(QSize size, Painter painter, QWidget* parent) : QWidget(parent), painter_(std::move(painter))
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

StyledTextView* textView(const QString& text, bool styled, const QFont& font, qreal lineSpacing,
                         QWidget* parent)
{
    auto* view = new StyledTextView(parent);
    view->setTextFont(font);
    view->setLineSpacing(lineSpacing);
    view->setTextColor(Color::zeredTextPrimary());
    if (styled)
        view->setRuns(styledText(text));
    else
        view->setPlainText(text);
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
QWidget* markedRow(QWidget* mark, QWidget* text, int spacing, const QMargins& margins, QWidget* parent)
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

QWidget* headerView(const MarkdownBlock& block, QWidget* parent)
{
    const qreal size = block.level == 1 ? 20 : block.level == 2 ? 17 : 15;
    const QFont::Weight weight = block.level == 1 ? QFont::Bold : QFont::DemiBold;
    // A header shows its text exactly as written: no inline styling.
    auto* text = textView(block.text, false, Fonts::system(size, weight), 0, parent);
    return padded(text, QMargins(0, block.level == 1 ? 8 : 4, 0, 2), parent);
}

QWidget* bulletView(const MarkdownBlock& block, QWidget* parent)
{
    auto* dot = new Mark(QSize(5, 12), [](QPainter& p, const QWidget&) {
        p.setPen(Qt::NoPen);
        p.setBrush(Color::zeredTextSecondary());
        p.drawEllipse(QRectF(0, 7, 5, 5));
    }, parent);
    return markedRow(dot, textView(block.text, true, Fonts::system(14), 3, parent), 10, {}, parent);
}

QWidget* numberedView(const MarkdownBlock& block, QWidget* parent)
{
    const QString number = QString::number(block.number);
    auto* badge = new Mark(QSize(24, 25), [number](QPainter& p, const QWidget& w) {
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
    }, parent);
    return markedRow(badge, textView(block.text, true, Fonts::system(14), 3, parent), 12,
                     QMargins(0, 2, 0, 2), parent);
}

QWidget* dividerView(QWidget* parent)
{
    auto* line = new Mark(QSize(1, 9), [](QPainter& p, const QWidget& w) {
        p.fillRect(QRectF(0, 4, w.width(), 1), Color::separator());
    }, parent);
    line->setMinimumWidth(0);
    line->setMaximumWidth(QWIDGETSIZE_MAX);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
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
        : QAbstractButton(parent), block_(block), tick_(new EaseBlend(ticked, 0.15, this))
    {
        setCheckable(true);
        setChecked(ticked);
        setAccessibleName(block.text);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(10);
        auto* box = new Mark(QSize(20, 21), [this](QPainter& p, const QWidget&) {
            paintCheckCircle(p, QRectF(0, 1, 20, 20), tick_->value(), 10);
        }, this);
        text_ = textView(block.text, true, Fonts::system(14), 3, this);
        row->addWidget(box, 0, Qt::AlignTop);
        row->addWidget(text_, 1, Qt::AlignTop);
        connect(tick_, &EaseBlend::changed, this, [this, box] {
            box->update();
            update();
            text_->setTextColor(EaseBlend::mix(Color::zeredTextPrimary(), Color::zeredTextSecondary(),
                                               tick_->value()));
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
        tick_->setTarget(ticked, animated);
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
    EaseBlend* tick_;
    StyledTextView* text_;
};

RichMessageView::RichMessageView(const QString& content, const QUuid& messageId,
                                 ContentUpdate onContentUpdate, QWidget* parent)
    : QWidget(parent),
      content_(content),
      messageId_(messageId),
      onContentUpdate_(std::move(onContentUpdate)),
      column_(new QVBoxLayout(this))
{
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(6);
    // Extra height, if the owner gives any, stays below the last block.
    column_->addStretch(1);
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

void RichMessageView::rebuild()
{
    const QList<MarkdownBlock> blocks = parseMarkdown(content_);
    if (sameShape(blocks, blocks_) && blocks_.size() == blockViews_.size()) {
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
        // Later: a click on one of these rows may be what brought the new text.
        view->hide();
        column_->removeWidget(view);
        view->deleteLater();
    }
    blockViews_.clear();
    blocks_ = blocks;
    for (const MarkdownBlock& block : std::as_const(blocks_)) {
        QWidget* view = nullptr;
        switch (block.kind) {
        case MarkdownBlock::Kind::Header:
            view = headerView(block, this);
            break;
        case MarkdownBlock::Kind::Bullet:
            view = bulletView(block, this);
            break;
        case MarkdownBlock::Kind::NumberedItem:
            view = numberedView(block, this);
            break;
        case MarkdownBlock::Kind::Checkbox: {
            auto* row = new CheckboxRow(block, isTicked(block), this);
            connect(row, &QAbstractButton::clicked, this, [this, row] { click(row->block()); });
            view = row;
            break;
        }
        case MarkdownBlock::Kind::Text:
            view = textView(block.text, true, Fonts::system(15), 4, this);
            break;
        case MarkdownBlock::Kind::Divider:
            view = dividerView(this);
            break;
        }
        blockViews_.append(view);
        const Qt::Alignment alignment = block.kind == MarkdownBlock::Kind::Divider ? Qt::Alignment()
                                                                                  : Qt::AlignLeft;
        column_->insertWidget(column_->count() - 1, view, 0, alignment);
    }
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
