#pragma once

#include "design/Motion.h"
#include "model/PermissionRequest.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <optional>

namespace zered {

class FocusTrap;
class PermissionAlertCard;
class PermissionRequestService;

// Lays the access-request card over the window of a content widget while the permission-request
// service holds a request: the whole window is dimmed, the card is centred over it, above every
// layer of the window whatever that layer's parent (a sheet of the whole window, one opened
// later), and the overlay takes every click (one beside the card does nothing). A menu open
// when the card comes closes first. Deny and Allow answer the request shown; an allowed secret
// goes to the workflow through the service, and the card stays up, telling so, while it is on its
// way and, when the workflow did not take it, saying why. A request that has just come on the
// card (a newer one takes it over in place) takes no answer for a moment, so that a press meant
// for what was there before does not answer it. The keyboard goes to the card as it comes (a
// screen reader announces it, a newer request in place too) and back to where it was as soon as
// the card leaves; in a window the user is not in, the card waits for them there, the window
// brought where they look, under the one they are in, asking for attention.

class PermissionAlertModifier : public QWidget
{
    Q_OBJECT
public:
    static constexpr Spring spring{0.4, 0.8};
    // How long a request is on the card before its buttons take a press.
    static constexpr int allowDelayMs = 1000;

    // Covers the window `content` is in (as long as `content` is shown) and goes with `content`.
    PermissionAlertModifier(QWidget* content, PermissionRequestService& service);

    // Built when the first request comes: most sessions never see one.
    PermissionAlertCard* card() const;
    QWidget* dimmingLayer() const { return dim_; }
    // The request the card shows and its buttons answer.
    const std::optional<PermissionRequest>& shownRequest() const { return shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void cover();
    // Shown while a request is held and the content is on screen.
    void showOverlay();
    void closeMenus();
    // The content is what its window shows (or will, once shown).
    bool contentInWindow() const;
    void callAttention();
    void keepOnTop(QObject* sibling);
    void placeCard();
    void decide(bool granted);
    static QCoro::Task<void> answer(QPointer<PermissionAlertModifier> view,
                                    PermissionRequestService& service, PermissionRequest request,
                                    bool granted);

    QWidget* content_;
    PermissionRequestService& service_;
    FocusTrap* trap_;
    bool restacking_ = false;
    QWidget* dim_;
    PermissionAlertCard* card_ = nullptr;
    QPointF cardAnchor_{0.5, 0.5};
    // Runs from the moment a request comes on the card until Allow is ready ("allowDelay").
    QTimer* allowDelay_;
    std::optional<PermissionRequest> shown_;
    // Requests whose decision is on its way: further presses on them are ignored.
    QSet<QUuid> deciding_;
};

} // namespace zered
