#include "conversation/PermissionAlertModifier.h"

#include "backend/PermissionRequestService.h"
#include "backend/RowReadBack.h"
#include "conversation/PermissionAlertCard.h"
#include "design/Color.h"
#include "design/FocusTrap.h"
#include "design/Transition.h"
#include "platform/secrets/CoffreFortStore.h"
#include "platform/x11/WindowHints.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScopedValueRollback>

namespace zered {

namespace {

// The window's dimming: a light translucent veil standing in for the thin material, under black
// at 40 %.
class DimmingLayer : public QWidget
{
public:
    explicit DimmingLayer(QWidget* parent)
        : QWidget(parent)
    {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Color::white(0.18));
        p.fillRect(rect(), Color::withOpacity(Qt::black, 0.4));
    }
};

} // namespace

PermissionAlertModifier::PermissionAlertModifier(QWidget* content,
                                                 PermissionRequestService& service)
    : QWidget(content->window())
    , content_(content)
    , service_(service)
{
    setObjectName(QStringLiteral("permissionAlert"));
    // Every click over the window ends here, the dimmed part beside the card included.
    setAttribute(Qt::WA_NoMousePropagation);
    trap_ = new FocusTrap(this);
    trap_->setAboveAll(true);
    dim_ = new DimmingLayer(this);
    dim_->hide();
    hide();
    content->installEventFilter(this);
    // A child of the window, not of the content: it goes when the content goes.
    connect(content, &QObject::destroyed, this, [this] {
        if (parentWidget() != content_)
            delete this;
    });
    cover();

    allowDelay_ = new QTimer(this);
    allowDelay_->setObjectName(QStringLiteral("allowDelay"));
    allowDelay_->setSingleShot(true);
    allowDelay_->setInterval(allowDelayMs);
    connect(allowDelay_, &QTimer::timeout, this, [this] {
        allowDelay_->stop();
        card()->setAnswersReady(true);
    });

    connect(&service_, &PermissionRequestService::activeRequestChanged, this,
            &PermissionAlertModifier::follow);
    follow();
}

PermissionAlertCard* PermissionAlertModifier::card() const
{
    if (!card_) {
        auto* self = const_cast<PermissionAlertModifier*>(this);
        self->card_ = new PermissionAlertCard(self);
        card_->hide();
        trap_->setEntry(card_);
        connect(card_, &PermissionAlertCard::denyClicked, self, [self] { self->decide(false); });
        connect(card_, &PermissionAlertCard::allowClicked, self, [self] { self->decide(true); });
    }
    return card_;
}

void PermissionAlertModifier::cover()
{
    // The content's window may have changed since (a page put into the main window).
    QWidget* window = content_->window();
    if (parentWidget() != window) {
        if (QWidget* old = parentWidget()) {
            old->removeEventFilter(this);
            for (QObject* sibling : old->children())
                sibling->removeEventFilter(this);
        }
        setParent(window);
    }
    window->installEventFilter(this);
    // Any layer of the window raised over the overlay is put back under it.
    for (QObject* sibling : window->children())
        if (sibling != this && sibling->isWidgetType())
            sibling->installEventFilter(this);
    setGeometry(window->rect());
}

void PermissionAlertModifier::showOverlay()
{
    cover();
    // Shown with the content: a window showing another page (the onboarding) has no card yet.
    if (!contentInWindow())
        return;
    const QScopedValueRollback restacking(restacking_, true);
    show();
    raise();
}

bool PermissionAlertModifier::contentInWindow() const
{
    // (Whether the window itself is shown or not.)
    const QWidget* window = content_->window();
    return content_ == window || content_->isVisibleTo(window);
}

void PermissionAlertModifier::keepOnTop(QObject* sibling)
{
    if (restacking_ || !shown_ || isHidden() || sibling == this)
        return;
    const QScopedValueRollback restacking(restacking_, true);
    raise();
}

void PermissionAlertModifier::closeMenus()
{
    // A menu of this window open as the card comes would keep the keys: it closes first. (One
    // of another window, the bar's, is left to the user in it.)
    QWidget* window = content_->window();
    const auto ownerWindow = [](const QWidget* popup) {
        const QWidget* owner = popup->parentWidget();
        while (owner && owner->window()->windowType() == Qt::Popup)
            owner = owner->window()->parentWidget();
        return owner ? owner->window() : nullptr;
    };
    while (QWidget* popup = QApplication::activePopupWidget()) {
        const QWidget* owner = ownerWindow(popup);
        if (owner && owner != window)
            break;
        popup->close();
        if (QApplication::activePopupWidget() == popup)
            break;
    }
}

void PermissionAlertModifier::follow()
{
    const std::optional<PermissionRequest>& active = service_.activeRequest();
    const bool wasShown = shown_.has_value();
    if (active) {
        // A newer request takes the card's texts over without another entrance, yet it is a new
        // card to the user: heard as one, and answered only after a moment, as one.
        const bool isNew = !shown_ || shown_->id != active->id;
        shown_ = active;
        card()->setRequest(*active);
        placeCard();
        if (isNew) {
            card_->setAnswersReady(false);
            allowDelay_->start();
            callAttention();
        }
        if (wasShown) {
            if (isNew)
                trap_->announce();
            return;
        }
        closeMenus();
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        showOverlay();
        Transition::show(dim_, TransitionStyle::fadeOnly(), spring);
        Transition::show(card_, TransitionStyle::scaleAndFade(0.9, cardAnchor_), spring);
        // (Back while it was leaving: it takes the keyboard again.)
        trap_->hold();
        return;
    }
    if (!wasShown)
        return;
    shown_.reset();
    allowDelay_->stop();
    // On its way out the overlay no longer holds the window: the pointer and the keys reach
    // what is under it again, the keyboard where it was when the card came.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    trap_->letGo();
    Transition::hide(dim_, TransitionStyle::fadeOnly(), spring);
    Transition::hide(card_, TransitionStyle::scaleAndFade(0.9, cardAnchor_), spring, [this] {
        if (!shown_)
            hide();
    });
}

void PermissionAlertModifier::callAttention()
{
    // The workflow waits on the user: a window they cannot see comes where they look, behind
    // the one they are in, which keeps the keyboard; the card takes it when they come to it.
    QWidget* window = content_->window();
    if (!contentInWindow())
        return;
    if (window->isHidden() || window->isMinimized() || !WindowHints::isViewable(window))
        WindowHints::showBehindActive(window);
    else if (!window->isActiveWindow())
        QApplication::alert(window);
}

void PermissionAlertModifier::placeCard()
{
    const QMargins m = PermissionAlertCard::shadowMargins();
    const int cardWidth = std::min(PermissionAlertCard::maxCardWidth, width());
    const int widgetWidth = cardWidth + m.left() + m.right();
    const int widgetHeight = card_->fitToCardWidth(cardWidth, height() + m.top() + m.bottom());
    const int cardHeight = widgetHeight - m.top() - m.bottom();
    const QPoint cardTopLeft((width() - cardWidth) / 2, (height() - cardHeight) / 2);
    card_->setGeometry(
        QRect(cardTopLeft - QPoint(m.left(), m.top()), QSize(widgetWidth, widgetHeight)));
    // Scaled about the card's own centre, not the centre of the card and its shadow.
    cardAnchor_ = QPointF((m.left() + cardWidth / 2.0) / widgetWidth,
                          (m.top() + cardHeight / 2.0) / widgetHeight);
}

void PermissionAlertModifier::decide(bool granted)
{
    if (!shown_ || deciding_.contains(shown_->id))
        return;
    if (allowDelay_->isActive())
        return;
    const PermissionRequest request = *shown_;
    deciding_.insert(request.id);
    // Allow waits for the workflow to take the value, which can take a while.
    if (granted)
        card_->setNotice(QStringLiteral("Sending \"%1\" to Rudiv UD…").arg(request.keyName));
    else
        card_->setProblem(QString());
    placeCard();
    answer(QPointer<PermissionAlertModifier>(this), service_, request, granted);
}

QCoro::Task<void> PermissionAlertModifier::answer(QPointer<PermissionAlertModifier> view,
                                                  PermissionRequestService& service,
                                                  PermissionRequest request, bool granted)
{
    // The reasons come as sentences; on the card they sit inside one.
    const auto reasonOf = [](const Error& error) {
        QString why = error.description();
        if (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        return why;
    };
    QString problem;
    try {
        // The service hands an allowed value to the workflow itself, so it still goes out when
        // the card is gone.
        co_await service.respond(request, granted);
    } catch (const CoffreFortStore::KeychainError&) {
        problem = QStringLiteral("Your keyring is locked or not available. Unlock it and press "
                                 "Allow again, or Deny.");
    } catch (const PermissionRequestService::MissingSecret&) {
        problem = QStringLiteral("\"%1\" is not in your keyring. Add it and press Allow again, "
                                 "or Deny.")
                      .arg(request.keyName);
    } catch (const PermissionRequestService::NotDelivered& error) {
        // The user decides whether to send it again: Rudiv UD may have it already.
        problem = error.mayHaveArrived()
                      ? QStringLiteral("The connection closed before Rudiv UD confirmed \"%1\": "
                                       "it may not have arrived. Press Allow to send it again, "
                                       "or Deny.")
                            .arg(request.keyName)
                      : QStringLiteral("\"%1\" could not be delivered to Rudiv UD (%2). Press "
                                       "Allow to try again, or Deny.")
                            .arg(request.keyName, reasonOf(error));
    } catch (const Error& error) {
        // Allowed: the value went out and only the row is left to write, without sending again.
        // Either way the card stays up for another press, and says what became of the answer.
        const bool unconfirmed = error.code() == writeUnconfirmedCode;
        if (granted && unconfirmed)
            problem = QStringLiteral("\"%1\" was delivered, but the connection closed before your "
                                     "answer was confirmed: it may have been saved. Press Allow "
                                     "to save it.")
                          .arg(request.keyName);
        else if (granted)
            problem = QStringLiteral("\"%1\" was delivered, but your answer could not be saved "
                                     "(%2). Press Allow to save it.")
                          .arg(request.keyName, reasonOf(error));
        else if (unconfirmed)
            problem = QStringLiteral("The connection closed before your answer was confirmed: it "
                                     "may have been saved. Press Deny to save it, or Allow.");
        else
            problem = QStringLiteral("Your answer could not be saved (%1). Press Deny to try "
                                     "again, or Allow.")
                          .arg(reasonOf(error));
    } catch (const std::exception&) {
        // Anything else leaves the card up for another press.
    }
    if (!view)
        co_return;
    view->deciding_.remove(request.id);
    // The request is still pending and the card still up for it: it says why.
    if (view->shown_ && view->shown_->id == request.id) {
        view->card_->setProblem(problem);
        view->placeCard();
    }
}

bool PermissionAlertModifier::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == parentWidget()) {
        if (type == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (type == QEvent::ChildAdded)
            if (QObject* child = static_cast<QChildEvent*>(event)->child();
                child->isWidgetType() && child != this)
                child->installEventFilter(this);
    } else if (watched->parent() == parentWidget() &&
               (type == QEvent::ZOrderChange || type == QEvent::Show)) {
        keepOnTop(watched);
    }
    if (watched == content_ && (type == QEvent::Show || type == QEvent::Hide) &&
        content_ != parentWidget()) {
        // The card is up with its content: the page it covers came or went in the window.
        if (type == QEvent::Hide && !contentInWindow())
            hide();
        else if (type == QEvent::Show && shown_ && isHidden())
            showOverlay();
    }
    return QWidget::eventFilter(watched, event);
}

void PermissionAlertModifier::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    dim_->setGeometry(rect());
    // A card not built yet is laid out when it is.
    if (card_)
        placeCard();
}

} // namespace zered
