#pragma once

#include "design/EmojiView.h"
#include "design/HoverButton.h"
#include "design/TextView.h"
#include "design/Tween.h"

#include <QWidget>

namespace zered {

// The layout of a page that asks one question: the step caption, the question and a subtitle,
// and below them the card area, which takes all the room left.
class OBBranchQuestionPage : public QWidget
{
    Q_OBJECT
public:
    OBBranchQuestionPage(const QString& step, const QString& question, const QString& subtitle,
                         QWidget* cards, QWidget* parent = nullptr);
    QWidget* cards() const { return cards_; }

private:
    QWidget* cards_;
};

// A large choice card: an emoji over a short label. It turns dark, with a white label and a
// half-grey emoji, while the pointer is over it.
class BranchCard : public HoverButton
{
    Q_OBJECT
public:
    BranchCard(const QString& emoji, const QString& label, QWidget* parent = nullptr);
    QString emoji() const { return emoji_->emoji(); }
    QString label() const { return label_->text(); }
    // 0 at rest, 1 fully hovered.
    qreal hoverProgress() const { return hover_->value(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void apply(qreal progress);

    EmojiView* emoji_;
    TextView* label_;
    Tween* hover_;
};

} // namespace zered
