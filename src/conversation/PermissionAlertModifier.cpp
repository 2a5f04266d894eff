#include "conversation/PermissionAlertModifier.h"

#include "backend/PermissionRequestService.h"
#include "conversation/PermissionAlertCard.h"
#include "design/Color.h"
#include "design/FocusTrap.h"
#include "design/Transition.h"
#include "platform/secrets/CoffreFortStore.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>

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
    : QWidget(content)
    , service_(service)
{
    setObjectName(QStringLiteral("permissionAlert"));
    // Every click over the content ends here, the dimmed part beside the card included.
    setAttribute(Qt::WA_NoMousePropagation);
    trap_ = new FocusTrap(this);
    dim_ = new DimmingLayer(this);
    dim_->hide();
    hide();
    setGeometry(content->rect());
    content->installEventFilter(this);

    allowDelay_ = new QTimer(this);
    allowDelay_->setObjectName(QStringLiteral("allowDelay"));
    allowDelay_->setSingleShot(true);
    allowDelay_->setInterval(allowDelayMs);
    connect(allowDelay_, &QTimer::timeout, this, [this] {
        allowDelay_->stop();
        card()->setAllowReady(true);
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

void PermissionAlertModifier::follow()
{
    const std::optional<PermissionRequest>& active = service_.activeRequest();
    const bool wasShown = shown_.has_value();
    if (active) {
        // A newer request takes the card's texts over without another entrance.
        const bool isNew = !shown_ || shown_->id != active->id;
        shown_ = active;
        card()->setRequest(*active);
        placeCard();
        if (isNew) {
            card_->setAllowReady(false);
            allowDelay_->start();
        }
        if (wasShown)
            return;
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        show();
        raise();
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
    if (granted && allowDelay_->isActive())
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
        // A failed Deny leaves the card up for another press, as it was.
        if (granted)
            problem = QStringLiteral("\"%1\" was delivered, but your answer could not be saved "
                                     "(%2). Press Allow to save it.")
                          .arg(request.keyName, reasonOf(error));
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
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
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
