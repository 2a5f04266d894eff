#pragma once

#include "design/PaintedButton.h"
#include "model/PermissionRequest.h"

#include <QMargins>
#include <QWidget>

class QLabel;
class QLayout;
class QScrollArea;

namespace zered {

class Tween;
class StyledTextView;

// The access-request card: which secret the workflow asks for, why, and the two answers. It
// paints its own shadow, so the widget is the card plus room for the shadow around it.
class PermissionAlertCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxCardWidth = 340;

    explicit PermissionAlertCard(QWidget* parent = nullptr);

    // Shows the request's key name and, when it has one that is not empty, its reason.
    void setRequest(const PermissionRequest& request);

    // A line over the buttons saying why the last answer did not go through; empty hides it.
    // A new request clears it. A screen reader hears each line as it appears.
    void setProblem(const QString& text);
    // Empty unless the line tells a problem.
    QString problemText() const;
    // The same line, telling what is under way.
    void setNotice(const QString& text);
    // Empty unless the line tells what is under way.
    QString noticeText() const;

    // Room around the card for its shadow.
    static QMargins shadowMargins();
    // The card itself within the widget.
    QRect cardRect() const;
    // Fits the card to `cardWidth` and at most `maxHeight` (the widget's, shadow included) and
    // returns the widget's height. The key name and reason scroll within a few lines' room, less
    // when the window is short: whatever they hold, the buttons stay on the card.
    int fitToCardWidth(int cardWidth, int maxHeight);

    // While not ready the buttons take no press and the request's texts are lit: a request that
    // has only just taken the card over is not answered by a press meant for the one before.
    void setAnswersReady(bool ready);
    // How lit the request's texts are, from 0 (at rest) to 1.
    qreal requestHighlight() const;

    QString keyNameText() const;
    // Empty while the reason line is hidden.
    QString reasonText() const;
    bool isReasonShown() const;
    PaintedButton* denyButton() const { return deny_; }
    PaintedButton* allowButton() const { return allow_; }

Q_SIGNALS:
    void denyClicked();
    void allowClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setLine(const QString& text, bool problem);

    QWidget* pill_;
    QWidget* detailsBox_;
    QScrollArea* detailsScroll_;
    Tween* highlight_;
    StyledTextView* keyName_;
    StyledTextView* reason_;
    StyledTextView* problem_;
    PaintedButton* deny_;
    PaintedButton* allow_;
    bool lineIsProblem_ = false;
};

} // namespace zered
