#include "conversation/PermissionAlertCard.h"

#include "design/Accessibility.h"
#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Motion.h"
#include "design/PaintedButton.h"
#include "design/ScrollStyle.h"
#include "design/Shadow.h"
#include "design/StyledTextView.h"
#include "design/Symbols.h"
#include "design/Transition.h"
#include "design/Tween.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zered {

namespace {

constexpr int kPadding = 24;
constexpr qreal kCornerRadius = 24;
constexpr int kButtonHeight = 44;
constexpr qreal kButtonRadius = 10;
// The message, the key name and a few lines of reason; anything longer scrolls.
constexpr int kDetailsMaxHeight = 170;
// Enough to see that there is more and scroll to it.
constexpr int kDetailsMinHeight = 48;
// The lit pill of a request that has just arrived eases back as Allow becomes ready.
constexpr Spring kHighlightSpring{0.6, 1.0};

Shadow cardShadow()
{
    return Shadow{Color::withOpacity(Qt::black, 0.3), 20, QPointF(0, 10)};
}

// The key-name pill: a white-at-10 % capsule that hugs its two texts, lit brighter (up to 35 %)
// while the request it names has only just arrived.
class Pill : public QWidget
{
public:
    explicit Pill(const Tween& highlight, QWidget* parent)
        : QWidget(parent)
        , highlight_(highlight)
    {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A key name over several lines keeps the single line's round ends, not a disc.
        const qreal radius = std::min(height(), 36) / 2.0;
        p.fillPath(Glass::roundedRect(QRectF(rect()), radius),
                   Color::white(0.1 + 0.25 * highlight_.value()));
    }

private:
    const Tween& highlight_;
};

StyledTextView* textView(const QFont& font, const QColor& color, Qt::Alignment alignment,
                         QWidget* parent)
{
    auto* view = new StyledTextView(parent);
    view->setTextFont(font);
    view->setTextColor(color);
    view->setAlignment(alignment);
    return view;
}

PaintedButton* answerButton(const QString& label, const QColor& fill, QWidget* parent)
{
    auto* button = new PaintedButton(parent);
    button->setText(label);
    button->setAccessibleName(label);
    // The card is answered from the keyboard too; its buttons dim their labels themselves.
    button->setFocusPolicy(Qt::TabFocus);
    ControlFeedback::setFocusRadius(button, kButtonRadius);
    ControlFeedback::setNoPressedLook(button);
    button->setFixedHeight(kButtonHeight);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QFont font = Fonts::system(15, QFont::DemiBold);
    button->setPainter(
        [button, label, fill, font](QPainter& p, const QRectF& r, bool, bool pressed) {
            if (!button->isEnabled())
                p.setOpacity(0.4);
            p.fillPath(Glass::roundedRect(r, kButtonRadius), fill);
            // A plain button dims its label while pressed.
            p.setPen(Color::white(pressed ? 0.6 : 1.0));
            p.setFont(font);
            p.drawText(r, Qt::AlignCenter, label);
        });
    return button;
}

} // namespace

PermissionAlertCard::PermissionAlertCard(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("permissionAlertCard"));
    // A screen reader announces the card by its title as it takes the keyboard, and tells what
    // it asks for. Focus rests on the card rather than on an answer: keys typed as it comes
    // answer nothing.
    setAccessibleName(QStringLiteral("Vodude Rure Access Request"));
    Accessibility::setRole(this, QAccessible::AlertMessage);
    setFocusPolicy(Qt::ClickFocus);
    ControlFeedback::setOwnFocusLook(this);

    auto* column = new QVBoxLayout(this);
    // The symbol sits 10 below the padding.
    column->setContentsMargins(shadowMargins() +
                               QMargins(kPadding, kPadding + 10, kPadding, kPadding));
    column->setSpacing(20);

    auto* icon = new QLabel(this);
    icon->setPixmap(Symbols::pixmap(QStringLiteral("lock.shield.fill"), Color::zeredPink(), 40,
                                    devicePixelRatioF()));
    icon->setFixedSize(40, 40);
    column->addWidget(icon, 0, Qt::AlignHCenter);

    auto* title = textView(Fonts::system(18, QFont::Bold), Qt::white, Qt::AlignHCenter, this);
    title->setPlainText(QStringLiteral("Vodude Rure Access Request"));
    column->addWidget(title);

    highlight_ = new Tween(0, this);
    detailsScroll_ = new QScrollArea(this);
    detailsScroll_->setObjectName(QStringLiteral("details"));
    detailsScroll_->setWidgetResizable(true);
    detailsScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    detailsScroll_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    detailsBox_ = new QWidget;
    auto* details = new QVBoxLayout(detailsBox_);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(8);
    auto* message = textView(Fonts::system(14), Color::white(0.7), Qt::AlignHCenter, detailsBox_);
    message->setPlainText(QStringLiteral("Rudiv UD needs access to your secure data to respond:"));
    details->addWidget(message);

    auto* pill = new Pill(*highlight_, detailsBox_);
    pill_ = pill;
    auto* pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(16, 8, 16, 8);
    pillRow->setSpacing(8);
    auto* requested = new QLabel(QStringLiteral("Requested:"), pill);
    requested->setFont(Fonts::system(14, QFont::DemiBold));
    QPalette requestedPalette = requested->palette();
    requestedPalette.setColor(QPalette::WindowText, Color::white(0.5));
    requested->setPalette(requestedPalette);
    requested->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    pillRow->addWidget(requested, 0, Qt::AlignVCenter);
    keyName_ = textView(Fonts::system(15, QFont::Bold), Qt::white, Qt::AlignLeft, pill);
    keyName_->setObjectName(QStringLiteral("keyName"));
    pillRow->addWidget(keyName_, 1, Qt::AlignVCenter);
    details->addWidget(pill, 0, Qt::AlignHCenter);

    reason_ = textView(Fonts::monospaced(13), Color::white(0.6), Qt::AlignHCenter, detailsBox_);
    reason_->setObjectName(QStringLiteral("reason"));
    reason_->hide();
    details->addWidget(reason_);
    detailsScroll_->setWidget(detailsBox_);
    ScrollStyle::makeQuiet(detailsScroll_, Color::white(0.3));
    column->addWidget(detailsScroll_);
    connect(highlight_, &Tween::changed, pill_, qOverload<>(&QWidget::update));

    problem_ =
        textView(Fonts::system(13, QFont::Medium), Color::systemRed(), Qt::AlignHCenter, this);
    problem_->setObjectName(QStringLiteral("problem"));
    // Read as a notification: a screen reader speaks it as it appears, the keyboard staying on
    // the answer that was pressed.
    Accessibility::setRole(problem_, QAccessible::Notification);
    problem_->hide();
    column->addWidget(problem_);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 10, 0, 0);
    buttons->setSpacing(12);
    deny_ = answerButton(QStringLiteral("Deny"), Color::white(0.1), this);
    allow_ = answerButton(QStringLiteral("Allow"), Qt::black, this);
    buttons->addWidget(deny_, 1);
    buttons->addWidget(allow_, 1);
    column->addLayout(buttons);

    connect(deny_, &QAbstractButton::clicked, this, &PermissionAlertCard::denyClicked);
    connect(allow_, &QAbstractButton::clicked, this, &PermissionAlertCard::allowClicked);
}

void PermissionAlertCard::setRequest(const PermissionRequest& request)
{
    keyName_->setPlainText(request.keyName);
    const bool hasReason = request.reason && !request.reason->isEmpty();
    reason_->setPlainText(hasReason ? QStringLiteral("Reason: \"%1\"").arg(*request.reason)
                                    : QString());
    reason_->setVisible(hasReason);
    setAccessibleDescription(QStringLiteral("Requested: %1").arg(request.keyName) +
                             (hasReason ? QLatin1Char('\n') + reason_->text() : QString()));
    problem_->setPlainText(QString());
    problem_->hide();
    // The nested layouts keep their measures until told: the card's height is asked for right
    // after this, not at the next layout pass.
    pill_->updateGeometry();
    detailsBox_->layout()->invalidate();
    layout()->invalidate();
    updateGeometry();
    detailsScroll_->verticalScrollBar()->setValue(0);
}

void PermissionAlertCard::setAnswersReady(bool ready)
{
    deny_->setEnabled(ready);
    allow_->setEnabled(ready);
    if (ready)
        highlight_->moveTo(0, Motion::isEnabled() ? std::optional(kHighlightSpring) : std::nullopt);
    else
        highlight_->setNow(1);
}

qreal PermissionAlertCard::requestHighlight() const
{
    return highlight_->value();
}

void PermissionAlertCard::setProblem(const QString& text)
{
    setLine(text, true);
}

void PermissionAlertCard::setNotice(const QString& text)
{
    setLine(text, false);
}

void PermissionAlertCard::setLine(const QString& text, bool problem)
{
    lineIsProblem_ = problem;
    problem_->setTextColor(problem ? Color::systemRed() : Color::white(0.6));
    const bool changed = text != problem_->text();
    problem_->setPlainText(text);
    // Another line in place of one shown is one that appears: it is shown anew to be heard.
    if (changed && !problem_->isHidden())
        problem_->hide();
    problem_->setVisible(!text.isEmpty());
    layout()->invalidate();
    updateGeometry();
}

QString PermissionAlertCard::problemText() const
{
    return lineIsProblem_ && problem_->isVisibleTo(this) ? problem_->text() : QString();
}

QString PermissionAlertCard::noticeText() const
{
    return !lineIsProblem_ && problem_->isVisibleTo(this) ? problem_->text() : QString();
}

QMargins PermissionAlertCard::shadowMargins()
{
    return cardShadow().fullMargins();
}

QRect PermissionAlertCard::cardRect() const
{
    return rect().marginsRemoved(shadowMargins());
}

int PermissionAlertCard::fitToCardWidth(int cardWidth, int maxHeight)
{
    const QMargins m = shadowMargins();
    const int widgetWidth = cardWidth + m.left() + m.right();
    const QMargins inset = layout()->contentsMargins();
    const int detailsWidth = widgetWidth - inset.left() - inset.right();
    int detailsHeight =
        std::min(detailsBox_->layout()->totalHeightForWidth(detailsWidth), kDetailsMaxHeight);
    detailsScroll_->setFixedHeight(detailsHeight);
    layout()->invalidate();
    const int height = layout()->totalHeightForWidth(widgetWidth);
    if (height <= maxHeight)
        return height;
    // A short window takes the room from the texts, never from the buttons.
    detailsHeight = std::max(kDetailsMinHeight, detailsHeight - (height - maxHeight));
    detailsScroll_->setFixedHeight(detailsHeight);
    layout()->invalidate();
    return layout()->totalHeightForWidth(widgetWidth);
}

QString PermissionAlertCard::keyNameText() const
{
    return keyName_->text();
}

QString PermissionAlertCard::reasonText() const
{
    return reason_->isVisibleTo(this) ? reason_->text() : QString();
}

bool PermissionAlertCard::isReasonShown() const
{
    return reason_->isVisibleTo(this);
}

void PermissionAlertCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Glass::roundedRect(QRectF(cardRect()), kCornerRadius);
    Glass::paintShadow(p, shape, cardShadow());
    p.fillPath(shape, Color::hex(QStringLiteral("#1A1A2E")));
    Glass::paintInnerBorder(p, shape, Color::white(0.1));
}

} // namespace zered
