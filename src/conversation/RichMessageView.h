#pragma once

#include "conversation/MarkdownText.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QVBoxLayout;

namespace zered {

// A note written in a small Markdown subset (headers, bullets, numbered items, checkboxes,
// dividers, bold and italic runs), shown as a column of styled blocks. A click on a checkbox
// flips what that box shows and hands the owner the whole text with that box's line rewritten;
// the owner decides whether the text comes back through setContent(). A box shows its line's
// mark flipped by the clicks made since the text last changed, so it always shows what the last
// click made it.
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
    // The checkbox rows, in order; checked is what the box shows.
    QList<QAbstractButton*> checkboxes() const;

private:
    class CheckboxRow;
    void rebuild();
    void click(const MarkdownBlock& block);
    bool isTicked(const MarkdownBlock& block) const;

    QString content_;
    QUuid messageId_;
    ContentUpdate onContentUpdate_;
    QSet<int> flipped_; // lines whose box was clicked an odd number of times
    QList<MarkdownBlock> blocks_;
    QList<QWidget*> blockViews_;
    QVBoxLayout* column_;
};

} // namespace zered
