#include "mainwindow/AuthTextField.h"

#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Motion.h"
#include "design/PacedAnimation.h"
#include "design/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QVariantAnimation>

namespace zered {

namespace {
constexpr int kSpacing = 12;
constexpr int kIconSlotWidth = 20;
// A 16-point system symbol: the bundled icons fill about four fifths of their square.
constexpr qreal kIconSize = 20;
constexpr int kHorizontalPadding = 16;
constexpr int kVerticalPadding = 14;
constexpr qreal kCornerRadius = 12;
constexpr int kFocusMs = 150;

const QColor& focusedBorder()
{
    static const QColor c = Color::withOpacity(Color::zeredTextPrimary(), 0.6);
    return c;
}
} // namespace

AuthTextField::AuthTextField(const QString& placeholder, bool isSecure, const QString& icon,
                             QWidget* parent)
    : QWidget(parent)
    , placeholder_(placeholder)
    , isSecure_(isSecure)
    , icon_(icon)
{
    setAccessibleName(placeholder);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kHorizontalPadding, kVerticalPadding, kHorizontalPadding,
                            kVerticalPadding);
    row->setSpacing(kSpacing);

    iconSlot_ = new QWidget(this);
    iconSlot_->setFixedWidth(kIconSlotWidth);
    iconSlot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(iconSlot_);

    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("authTextFieldEdit"));
    edit_->setAccessibleName(placeholder);
    edit_->setFrame(false);
    edit_->setFont(Fonts::instrumentSans(15));
    edit_->setPlaceholderText(placeholder);
    edit_->setTextMargins(0, 0, 0, 0);
    edit_->setContentsMargins(0, 0, 0, 0);
    // One line of the face, no inner margin: the row's padding alone sets its height.
    edit_->setFixedHeight(QFontMetrics(edit_->font()).height());
    if (isSecure) {
        edit_->setEchoMode(QLineEdit::Password);
        edit_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                   Qt::ImhNoPredictiveText);
    } else {
        edit_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    }
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Color::zeredTextPrimary());
    palette.setColor(QPalette::PlaceholderText, Color::zeredGray());
    edit_->setPalette(palette);
    edit_->setAutoFillBackground(false);
    edit_->installEventFilter(this);
    row->addWidget(edit_, 1);
    connect(edit_, &QLineEdit::textChanged, this, &AuthTextField::textChanged);
    // The row's own focus goes to its field, whose focused border is its focus ring.
    setFocusProxy(edit_);
    ControlFeedback::setOwnFocusLook(edit_);

    focusAnimation_ = new PacedAnimation(this);
    focusAnimation_->setDuration(kFocusMs);
    connect(focusAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        focusProgress_ = v.toReal();
        update();
    });
}

QString AuthTextField::text() const
{
    return edit_->text();
}

void AuthTextField::setText(const QString& text)
{
    if (edit_->text() != text)
        edit_->setText(text);
}

QColor AuthTextField::borderColor() const
{
    return Color::mix(Color::zeredLightGray(), focusedBorder(), Motion::easeInOut(focusProgress_));
}

qreal AuthTextField::borderWidth() const
{
    return 1.0 + 0.5 * Motion::easeInOut(focusProgress_);
}

QColor AuthTextField::iconColor() const
{
    return Color::mix(Color::zeredGray(), Color::zeredTextPrimary(),
                      Motion::easeInOut(focusProgress_));
}

void AuthTextField::setFocused(bool focused)
{
    if (isFocused_ == focused)
        return;
    isFocused_ = focused;
    {
        // A stopped animation keeps its time: new ends and duration would each report a value at
        // the old progress, and the way left (hence the duration) would be measured from it.
        const QSignalBlocker quiet(focusAnimation_);
        focusAnimation_->stop();
        focusAnimation_->setStartValue(focusProgress_);
        focusAnimation_->setEndValue(focused ? 1.0 : 0.0);
        focusAnimation_->setDuration(
            int(kFocusMs * std::abs((focused ? 1.0 : 0.0) - focusProgress_)));
    }
    // Focus given as the screen arrives (the e-mail field's) is there in its first picture:
    // nothing on screen changes, so nothing animates. Nor does it with motion off.
    if (!painted_ || !Motion::isEnabled()) {
        focusAnimation_->setCurrentTime(focusAnimation_->duration());
        focusProgress_ = focused ? 1.0 : 0.0;
        return;
    }
    focusAnimation_->start();
}

bool AuthTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_) {
        if (event->type() == QEvent::FocusIn)
            setFocused(true);
        else if (event->type() == QEvent::FocusOut)
            setFocused(false);
    }
    return QWidget::eventFilter(watched, event);
}

void AuthTextField::mousePressEvent(QMouseEvent* event)
{
    edit_->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void AuthTextField::paintEvent(QPaintEvent*)
{
    painted_ = true;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal width = borderWidth();
    const QRectF shape = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    const QPainterPath path = Glass::roundedRect(shape, kCornerRadius);
    p.fillPath(path, Color::hex(QStringLiteral("#F9F9FB")));
    p.setPen(QPen(borderColor(), width));
    p.drawPath(path);

    const QRect slot = iconSlot_->geometry();
    const QPixmap icon = Symbols::pixmap(icon_, iconColor(), kIconSize, devicePixelRatioF());
    const QSizeF iconSize = QSizeF(icon.size()) / icon.devicePixelRatio();
    p.drawPixmap(QPointF(slot.center().x() + 0.5 - iconSize.width() / 2,
                         slot.center().y() + 0.5 - iconSize.height() / 2),
                 icon);
}

} // namespace zered
