#pragma once

#include "model/PermissionRequest.h"

#include <QMargins>
#include <QWidget>

class QLabel;
class QLayout;

namespace zered {

class PaintedButton;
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
    // A new request clears it.
    void setProblem(const QString& text);
    // Empty while the line is hidden.
    QString problemText() const;

    // Room around the card for its shadow.
    static QMargins shadowMargins();
    // The card itself within the widget.
    QRect cardRect() const;
    // The widget's height when the card is `cardWidth` wide.
    int heightForCardWidth(int cardWidth) const;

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
    QWidget* pill_;
    QLayout* details_;
    StyledTextView* keyName_;
    StyledTextView* reason_;
    StyledTextView* problem_;
    PaintedButton* deny_;
    PaintedButton* allow_;
};

} // namespace zered
