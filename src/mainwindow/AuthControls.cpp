#include "mainwindow/AuthControls.h"

#include "design/Accessibility.h"
#include "design/ActivityIndicator.h"
#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/Fonts.h"
#include "design/Labels.h"
#include "design/Symbols.h"
#include "design/Transition.h"
#include "design/Tween.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <algorithm>

namespace zered::authview {

namespace {
constexpr int kButtonHeight = 50;
constexpr int kSegmentPadding = 4;
constexpr int kSegmentLabelHeight = 38;
} // namespace

Shadow segmentShadow(qreal opacity)
{
    return {Color::withOpacity(Color::zeredAccent(), 0.45 * opacity), 8, {0, 2}};
}

Shadow primaryGlow()
{
    return {Color::withOpacity(Color::zeredAccent(), 0.5), 16, {0, 5}};
}

// ---------------------------------------------------------------------------------------------

AuthButton::AuthButton(const QString& title, qreal focusRadius, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::TabFocus);
    ControlFeedback::setFocusRadius(this, focusRadius);
}

Segment::Segment(const QString& title, QWidget* parent)
    : AuthButton(title, 10, parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Accessibility::setSelected(this, false);
}

void Segment::setSelected(bool selected)
{
    selected_ = selected;
    Accessibility::setSelected(this, selected);
    update();
}

QSize Segment::sizeHint() const
{
    return {120, kSegmentLabelHeight + 2 * kSegmentPadding};
}

void Segment::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(selected_ ? Fonts::display(14, QFont::Bold) : Fonts::instrumentSans(14));
    p.setPen(Color::zeredTextPrimary());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---------------------------------------------------------------------------------------------

ModeSwitch::ModeSwitch(std::function<void(bool signUp)> onSelect, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    login_ = new Segment(QStringLiteral("Login"), this);
    login_->setObjectName(QStringLiteral("authModeLogin"));
    signUp_ = new Segment(QStringLiteral("Sign Up"), this);
    signUp_->setObjectName(QStringLiteral("authModeSignUp"));
    row->addWidget(login_);
    row->addWidget(signUp_);
    login_->setSelected(true);
    connect(login_, &QAbstractButton::clicked, this, [onSelect] { onSelect(false); });
    connect(signUp_, &QAbstractButton::clicked, this, [onSelect] { onSelect(true); });
    progress_ = new Tween(0, this);
    connect(progress_, &Tween::changed, this, [this] {
        update();
        if (QWidget* card = parentWidget())
            card->update();
    });
}

void ModeSwitch::select(bool signUp)
{
    login_->setSelected(!signUp);
    signUp_->setSelected(signUp);
    const qreal target = signUp ? 1 : 0;
    progress_->moveTo(target, Motion::currentAnimation());
    update();
}

QRectF ModeSwitch::pillRect(bool signUp) const
{
    const QRect g = (signUp ? signUp_ : login_)->geometry();
    return QRectF(g).adjusted(kSegmentPadding, kSegmentPadding, -kSegmentPadding, -kSegmentPadding);
}

qreal ModeSwitch::pillOpacity(bool signUp) const
{
    const qreal progress = progress_->value();
    return std::clamp(signUp ? progress : 1 - progress, 0.0, 1.0);
}

void ModeSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(Glass::roundedRect(QRectF(rect()), 12), Color::systemGray6());
    for (bool signUp : {false, true}) {
        const qreal opacity = pillOpacity(signUp);
        if (opacity <= 0)
            continue;
        const QPainterPath pill = pillPath(pillRect(signUp));
        Glass::paintShadow(p, pill, segmentShadow(opacity));
        p.fillPath(pill, Color::withOpacity(Color::zeredAccent(), opacity));
    }
}

// ---------------------------------------------------------------------------------------------

PrimaryButton::PrimaryButton(QWidget* parent)
    : AuthButton(QString(), kButtonRadius, parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    spinner_ = new ActivityIndicator(20, this);
    spinner_->setColor(Color::zeredTextPrimary());
    spinner_->hide();
}

void PrimaryButton::setState(const QString& title, bool ready, bool loading)
{
    setText(title);
    setAccessibleName(title);
    ready_ = ready;
    setEnabled(ready);
    spinner_->setVisible(loading);
    update();
}

bool PrimaryButton::showsSpinner() const
{
    return spinner_->isVisibleTo(this);
}

QSize PrimaryButton::sizeHint() const
{
    return {200, kButtonHeight};
}

void PrimaryButton::resizeEvent(QResizeEvent*)
{
    const QSize s = spinner_->sizeHint();
    spinner_->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
}

void PrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(Glass::roundedRect(QRectF(rect()), kButtonRadius),
               ready_ ? Color::zeredAccent() : Color::zeredLightGray());
    if (spinner_->isVisibleTo(this))
        return;
    p.setFont(Fonts::display(16, QFont::Bold));
    p.setPen(Color::zeredTextPrimary());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---------------------------------------------------------------------------------------------

AppleButton::AppleButton(QWidget* parent)
    : AuthButton(QStringLiteral("Continue with Apple"), kButtonRadius, parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize AppleButton::sizeHint() const
{
    return {200, kButtonHeight};
}

void AppleButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.5);
    p.fillPath(Glass::roundedRect(QRectF(rect()), kButtonRadius), Color::charcoal());
    const QFont font = Fonts::display(15, QFont::Bold);
    const QFontMetricsF fm(font);
    const qreal iconSize = 20; // the 17-point symbol's glyph
    const qreal spacing = 10;
    const qreal textWidth = fm.horizontalAdvance(text());
    const qreal x = (width() - (iconSize + spacing + textWidth)) / 2;
    const QPixmap icon =
        Symbols::pixmap(QStringLiteral("apple.logo"), Qt::white, iconSize, devicePixelRatioF());
    p.drawPixmap(QPointF(x, (height() - iconSize) / 2), icon);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(x + iconSize + spacing, 0, textWidth + 1, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---------------------------------------------------------------------------------------------

LinkButton::LinkButton(const QString& title, QWidget* parent)
    : AuthButton(title, 4, parent)
{
    setFont(Fonts::instrumentSans(13));
}

QSize LinkButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 1, fm.height()};
}

void LinkButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setOpacity(isEnabled() ? 1.0 : 0.5);
    p.setPen(Color::zeredTextPrimary());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---------------------------------------------------------------------------------------------

ErrorRow::ErrorRow(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(8);
    icon_ = new QLabel(this);
    // The 14-point symbol's glyph.
    icon_->setPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.circle.fill"),
                                     Color::zeredAccentPink(), 17, 2.0));
    icon_->setFixedSize(17, 17);
    message_ = Labels::text(QString(), Fonts::instrumentSans(13), Color::zeredAccentPink(), this);
    message_->setObjectName(QStringLiteral("authErrorMessage"));
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    message_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(message_, 1);
    Accessibility::setOutcomeLine(this);
}

void ErrorRow::setMessage(const std::optional<QString>& message)
{
    message_->setText(message.value_or(QString()));
    // A row that goes keeps its words: none is told as it leaves.
    if (message)
        Accessibility::setOutcomeText(this, *message);
    setVisible(message.has_value());
}

QString ErrorRow::message() const
{
    return message_->text();
}

// ---------------------------------------------------------------------------------------------

BrowserWaitRow::BrowserWaitRow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("authBrowserWait"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(8);
    line_ = Labels::text(waitingText, Fonts::instrumentSans(13), Color::zeredTextSecondary(), this);
    line_->setWordWrap(true);
    line_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    cancel_ = new LinkButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("authAppleCancel"));
    row->addWidget(line_, 1);
    row->addWidget(cancel_, 0, Qt::AlignVCenter);
    // Heard as it appears: the sign-in screen now waits on another program, and says so once.
    Accessibility::setOutcomeLine(this);
    Accessibility::setOutcomeText(this, waitingText);
}

// ---------------------------------------------------------------------------------------------

OrDivider::OrDivider(QWidget* parent)
    : QWidget(parent)
{
    setFont(Fonts::instrumentSans(13));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize OrDivider::sizeHint() const
{
    return {120, QFontMetrics(font()).height()};
}

void OrDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QString word = QStringLiteral("or");
    const int textWidth = QFontMetrics(font()).horizontalAdvance(word);
    const int spacing = 12;
    const int ruleWidth = std::max(0, (width() - textWidth - 2 * spacing) / 2);
    const int y = height() / 2;
    const QColor rule = Color::zeredLightGray();
    p.fillRect(0, y, ruleWidth, 1, rule);
    p.fillRect(width() - ruleWidth, y, ruleWidth, 1, rule);
    p.setPen(Color::hex(QStringLiteral("#AEAEB2")));
    p.drawText(QRect(ruleWidth + spacing, 0, textWidth + 1, height()), Qt::AlignCenter, word);
}

} // namespace zered::authview
