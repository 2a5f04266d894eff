#pragma once

#include "conversation/MarkdownText.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace zered {

// A note written in a small Markdown subset (headers, bullets, numbered items, checkboxes,
// dividers, bold and italic runs), shown as a column of styled blocks. A click on a checkbox
// flips what that box shows and hands the owner the whole text with that box's line rewritten;
// the owner decides whether the text comes back through setContent(). A box shows its line's
// mark flipped by the clicks made since the text last changed, so it always shows what the last
// click made it.
//
// A long note builds only the blocks near what its window shows and lets the others go as they
// leave; the blocks it has not built are measured a few at a time, so that its height is exact
// soon after it opens without any one turn of the event loop laying out the whole text.
class RichMessageView : public QWidget
{
    Q_OBJECT
public:
    using MarkdownBlock = zered::MarkdownBlock;
    using ContentUpdate = std::function<void(const QString&)>;

    RichMessageView(const QString& content, const QUuid& messageId,
                    ContentUpdate onContentUpdate = {}, QWidget* parent = nullptr);

    QString content() const { return content_; }
    // A new text clears the clicks' local flips.
    void setContent(const QString& content);
    QUuid messageId() const { return messageId_; }

    QList<MarkdownBlock> blocks() const { return blocks_; }
    // The checkbox rows built now (those near what is shown), in order; checked is what the box
    // shows.
    QList<QAbstractButton*> checkboxes() const;
    // What a line shows: its styled runs, cut where its layout would cost more than a frame, with
    // a last run saying how much is left out.
    static constexpr qsizetype maxCharactersShown = 4000;
    static constexpr qsizetype maxRunsShown = 400;
    static QList<StyledRun> shownRuns(const QString& text, bool styled);
    // The height a block takes at a width, built or not.
    static int blockHeight(const MarkdownBlock& block, int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class CheckboxRow;
    void rebuild();
    void click(const MarkdownBlock& block);
    bool isTicked(const MarkdownBlock& block) const;
    QWidget* build(const MarkdownBlock& block);
    void watchAncestors();
    // Builds the blocks near what is shown, lets the far ones go, and places the built ones.
    void follow();
    void measureSome();
    int estimate(const MarkdownBlock& block, int width) const;
    int total() const;

    QString content_;
    QUuid messageId_;
    ContentUpdate onContentUpdate_;
    QSet<int> flipped_; // lines whose box was clicked an odd number of times
    QList<MarkdownBlock> blocks_;
    QList<QWidget*> blockViews_; // null for a block not built
    QList<int> heights_;         // at width_, exact where measured_ says so
    QList<bool> measured_;
    QList<int> tops_;
    int width_ = 0;
    qsizetype unmeasured_ = 0;
    QTimer measuring_;
    QList<QPointer<QWidget>> watched_; // the ancestors whose moves change what is shown
};

} // namespace zered
