#include "mainwindow/AuthView.h"

#include "design/ActivityIndicator.h"
#include "design/BundledImages.h"
#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Motion.h"
#include "design/Symbols.h"
#include "design/ZeredLogoView.h"
#include "mainwindow/AuthTextField.h"
#include "mainwindow/AuthViewModel.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>

namespace zered {

namespace {
// The screen's spring for the mode switch.
constexpr Spring kSpringToggle{0.3, 0.825};

constexpr int kCardMaxWidth = 420;
constexpr int kCardOuterPadding = 24;
constexpr int kCardPadding = 28;
constexpr int kCardSpacing = 20;
constexpr qreal kCardRadius = 24;
constexpr int kFieldSpacing = 12;
constexpr qreal kButtonRadius = 14;
constexpr int kButtonHeight = 50;
constexpr int kSegmentPadding = 4;
constexpr int kSegmentLabelHeight = 38;

const Shadow& cardShadow()
{
    static const Shadow s{QColor::fromRgbF(0, 0, 0, 0.06), 24, {0, 8}};
    return s;
}
const Shadow& logoShadow()
{
    static const Shadow s{Color::withOpacity(Color::zeredTextPrimary(), 0.25), 16, {0, 6}};
    return s;
}
Shadow segmentShadow(qreal opacity)
{
    return {Color::withOpacity(Color::zeredAccent(), 0.45 * opacity), 8, {0, 2}};
}
Shadow primaryGlow()
{
    return {Color::withOpacity(Color::zeredAccent(), 0.5), 16, {0, 5}};
}

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QFont tracked(QFont font, qreal tracking)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}
} // namespace

namespace authview {

// A piece that grows into its place (height and opacity) under the current spring, or appears
// and goes at once outside an animation. Its gap above is part of it, so a hidden piece leaves
// no spacing behind. While it moves, the piece is drawn whole over the card at its place (fading)
// rather than cut by the room it has so far.
class SpringReveal : public QWidget
{
public:
    // Where the moving piece is drawn: an ancestor that holds the rows around it.
    void setOverlay(QWidget* overlay) { overlay_ = overlay; }

    SpringReveal(QWidget* content, int gapAbove, bool shown, QWidget* parent)
        : QWidget(parent), content_(content), gap_(gapAbove), shown_(shown), progress_(shown ? 1 : 0)
    {
        content_->setParent(this);
        content_->setVisible(shown);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        animation_ = new SpringAnimation(kSpringToggle, this);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            setProgress(v.toReal());
        });
        connect(animation_, &QVariantAnimation::finished, this, [this] { settle(); });
    }

    bool isShown() const { return shown_; }
    qreal progress() const { return progress_; }

    void setShown(bool shown)
    {
        if (shown == shown_)
            return;
        shown_ = shown;
        const std::optional<Spring> spring = Motion::currentAnimation();
        animation_->stop();
        if (!spring || !Transition::isEnabled()) {
            setProgress(shown ? 1 : 0);
            settle();
            return;
        }
        if (overlay_ && content_->parentWidget() != overlay_)
            content_->setParent(overlay_);
        place();
        content_->show();
        content_->raise();
        if (!effect_) {
            effect_ = new QGraphicsOpacityEffect(content_);
            content_->setGraphicsEffect(effect_);
        }
        animation_->setSpring(*spring);
        animation_->setStartValue(progress_);
        animation_->setEndValue(shown ? 1.0 : 0.0);
        animation_->start();
    }

    QSize sizeHint() const override
    {
        const QSize content = content_->sizeHint();
        const qreal full = content.height() + gap_;
        return {content.width(), std::max(0, int(std::lround(full * progress_)))};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void moveEvent(QMoveEvent*) override { place(); }

private:
    void place()
    {
        const QRect at(0, gap_, width(), content_->sizeHint().height());
        content_->setGeometry(content_->parentWidget() == this
                                  ? at
                                  : at.translated(mapTo(content_->parentWidget(), QPoint())));
    }

    void setProgress(qreal progress)
    {
        progress_ = progress;
        // Arrived at full strength it is drawn directly: an effect held at exactly 1 while the
        // spring overshoots can let what lies under it show through.
        if (effect_ && shown_ && progress >= 1.0) {
            content_->setGraphicsEffect(nullptr);
            effect_ = nullptr;
        } else if (effect_) {
            effect_->setOpacity(std::max(progress, 0.0));
        }
        updateGeometry();
    }

    // At rest a piece carries no effect (it is drawn directly) and a hidden one takes no focus.
    void settle()
    {
        if (effect_) {
            content_->setGraphicsEffect(nullptr);
            effect_ = nullptr;
        }
        if (content_->parentWidget() != this)
            content_->setParent(this);
        place();
        content_->setVisible(shown_);
        progress_ = shown_ ? 1 : 0;
        updateGeometry();
    }

    QWidget* content_;
    int gap_;
    bool shown_;
    qreal progress_;
    SpringAnimation* animation_;
    QGraphicsOpacityEffect* effect_ = nullptr;
    QWidget* overlay_ = nullptr;
};

// One segment of the mode switch: its title, bold while selected.
class Segment : public QAbstractButton
{
public:
    Segment(const QString& title, QWidget* parent) : QAbstractButton(parent)
    {
        setText(title);
        setAccessibleName(title);
        setFocusPolicy(Qt::TabFocus);
        ControlFeedback::setFocusRadius(this, 10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setSelected(bool selected)
    {
        selected_ = selected;
        update();
    }
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override { return {120, kSegmentLabelHeight + 2 * kSegmentPadding}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(selected_ ? Fonts::named(QStringLiteral("HelveticaNowDisplay-Bold"), 14)
                            : Fonts::instrumentSans(14));
        p.setPen(Color::zeredTextPrimary());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool selected_ = false;
};

// "Login" | "Sign Up" on a grey rounded track; the selected one sits on a lime pill.
class ModeSwitch : public QWidget
{
public:
    ModeSwitch(std::function<void(bool signUp)> onSelect, QWidget* parent) : QWidget(parent)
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
        animation_ = new SpringAnimation(kSpringToggle, this);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            progress_ = v.toReal();
            update();
            if (QWidget* card = parentWidget())
                card->update();
        });
    }

    Segment* login() const { return login_; }
    Segment* signUp() const { return signUp_; }

    void select(bool signUp)
    {
        login_->setSelected(!signUp);
        signUp_->setSelected(signUp);
        const qreal target = signUp ? 1 : 0;
        animation_->stop();
        const std::optional<Spring> spring = Motion::currentAnimation();
        if (!spring || !Transition::isEnabled()) {
            progress_ = target;
            update();
            return;
        }
        animation_->setSpring(*spring);
        animation_->setStartValue(progress_);
        animation_->setEndValue(target);
        animation_->start();
    }

    // Where each segment's pill is drawn, in this widget's coordinates, and how strongly.
    QRectF pillRect(bool signUp) const
    {
        const QRect g = (signUp ? signUp_ : login_)->geometry();
        return QRectF(g).adjusted(kSegmentPadding, kSegmentPadding, -kSegmentPadding, -kSegmentPadding);
    }
    qreal pillOpacity(bool signUp) const
    {
        return std::clamp(signUp ? progress_ : 1 - progress_, 0.0, 1.0);
    }
    static QPainterPath pillPath(const QRectF& rect) { return Glass::roundedRect(rect, 10); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(Glass::roundedRect(QRectF(rect()), 12), Color::hex(QStringLiteral("#F2F2F7")));
        for (bool signUp : {false, true}) {
            const qreal opacity = pillOpacity(signUp);
            if (opacity <= 0)
                continue;
            const QPainterPath pill = pillPath(pillRect(signUp));
            Glass::paintShadow(p, pill, segmentShadow(opacity));
            p.fillPath(pill, Color::withOpacity(Color::zeredAccent(), opacity));
        }
    }

private:
    Segment* login_;
    Segment* signUp_;
    qreal progress_ = 0;
    SpringAnimation* animation_;
};

// The lime primary button; grey and disabled until the form is ready, a spinner while busy.
class PrimaryButton : public QAbstractButton
{
public:
    explicit PrimaryButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::TabFocus);
        ControlFeedback::setFocusRadius(this, kButtonRadius);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        spinner_ = new ActivityIndicator(20, this);
        spinner_->setColor(Color::zeredTextPrimary());
        spinner_->hide();
    }
    void setState(const QString& title, bool ready, bool loading)
    {
        setText(title);
        setAccessibleName(title);
        ready_ = ready;
        setEnabled(ready);
        spinner_->setVisible(loading);
        update();
    }
    bool isReady() const { return ready_; }
    bool showsSpinner() const { return spinner_->isVisibleTo(this); }
    QSize sizeHint() const override { return {200, kButtonHeight}; }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const QSize s = spinner_->sizeHint();
        spinner_->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(Glass::roundedRect(QRectF(rect()), kButtonRadius),
                   ready_ ? Color::zeredAccent() : Color::zeredLightGray());
        if (spinner_->isVisibleTo(this))
            return;
        p.setFont(Fonts::named(QStringLiteral("HelveticaNowDisplay-Bold"), 16));
        p.setPen(Color::zeredTextPrimary());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool ready_ = false;
    ActivityIndicator* spinner_;
};

// "Continue with Apple": white on near-black; half transparent and disabled while busy.
class AppleButton : public QAbstractButton
{
public:
    explicit AppleButton(QWidget* parent) : QAbstractButton(parent)
    {
        setText(QStringLiteral("Continue with Apple"));
        setAccessibleName(text());
        setFocusPolicy(Qt::TabFocus);
        ControlFeedback::setFocusRadius(this, kButtonRadius);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {200, kButtonHeight}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(isEnabled() ? 1.0 : 0.5);
        p.fillPath(Glass::roundedRect(QRectF(rect()), kButtonRadius), Color::hex(QStringLiteral("#1C1C1E")));
        const QFont font = Fonts::named(QStringLiteral("HelveticaNowDisplay-Bold"), 15);
        const QFontMetricsF fm(font);
        const qreal iconSize = 20;  // the 17-point symbol's glyph
        const qreal spacing = 10;
        const qreal textWidth = fm.horizontalAdvance(text());
        const qreal x = (width() - (iconSize + spacing + textWidth)) / 2;
        const QPixmap icon = Symbols::pixmap(QStringLiteral("apple.logo"), Qt::white, iconSize, devicePixelRatioF());
        p.drawPixmap(QPointF(x, (height() - iconSize) / 2), icon);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(x + iconSize + spacing, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   text());
    }
};

// A plain text button ("Forgot password?"), drawn at half opacity while disabled.
class LinkButton : public QAbstractButton
{
public:
    LinkButton(const QString& title, QWidget* parent) : QAbstractButton(parent)
    {
        setText(title);
        setAccessibleName(title);
        setFocusPolicy(Qt::TabFocus);
        ControlFeedback::setFocusRadius(this, 4);
        setFont(Fonts::instrumentSans(13));
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text()) + 1, fm.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(isEnabled() ? 1.0 : 0.5);
        p.setPen(Color::zeredTextPrimary());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The model's error: a pink exclamation mark and the message, wrapping, aligned leading.
class ErrorRow : public QWidget
{
public:
    explicit ErrorRow(QWidget* parent) : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 0, 4, 0);
        row->setSpacing(8);
        icon_ = new QLabel(this);
        // The 14-point symbol's glyph.
        icon_->setPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.circle.fill"), Color::zeredAccentPink(),
                                         17, 2.0));
        icon_->setFixedSize(17, 17);
        message_ = textLabel(QString(), Fonts::instrumentSans(13), Color::zeredAccentPink(), this);
        message_->setObjectName(QStringLiteral("authErrorMessage"));
        message_->setWordWrap(true);
        message_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        message_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        message_->setTextFormat(Qt::PlainText);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
        row->addWidget(message_, 1);
    }
    void setMessage(const std::optional<QString>& message)
    {
        message_->setText(message.value_or(QString()));
        setAccessibleName(message_->text());
        setVisible(message.has_value());
    }
    QString message() const { return message_->text(); }

private:
    QLabel* icon_;
    QLabel* message_;
};

// "──── or ────"
class OrDivider : public QWidget
{
public:
    explicit OrDivider(QWidget* parent) : QWidget(parent)
    {
        setFont(Fonts::instrumentSans(13));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {120, QFontMetrics(font()).height()}; }

protected:
    void paintEvent(QPaintEvent*) override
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
};

// The white card. Shadows that spill out of its children onto it (the switch's pill, the
// primary button's glow) are painted here, under the children.
class AuthCard : public QWidget
{
public:
    explicit AuthCard(QWidget* parent) : QWidget(parent) {}
    void setDecorated(ModeSwitch* modeSwitch, PrimaryButton* primary)
    {
        modeSwitch_ = modeSwitch;
        primary_ = primary;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal stroke = 1.5;
        const QPainterPath card = Glass::roundedRect(QRectF(rect()), kCardRadius);
        p.fillPath(card, Qt::white);
        p.setClipPath(card);
        if (modeSwitch_) {
            // Only the part outside the switch's track: inside, the switch paints it itself.
            p.save();
            p.setClipRegion(QRegion(rect()) - QRegion(modeSwitch_->geometry()), Qt::IntersectClip);
            const QPoint origin = modeSwitch_->pos();
            for (bool signUp : {false, true}) {
                const qreal opacity = modeSwitch_->pillOpacity(signUp);
                if (opacity > 0)
                    Glass::paintShadow(p, ModeSwitch::pillPath(modeSwitch_->pillRect(signUp).translated(origin)),
                                       segmentShadow(opacity));
            }
            p.restore();
        }
        if (primary_ && primary_->isReady())
            Glass::paintShadow(p, Glass::roundedRect(QRectF(primary_->geometry()), kButtonRadius), primaryGlow());
        p.setClipping(false);
        p.setPen(QPen(Color::zeredLightGray(), stroke));
        p.drawPath(Glass::roundedRect(QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2),
                                      kCardRadius - stroke / 2));
    }

private:
    QPointer<ModeSwitch> modeSwitch_;
    QPointer<PrimaryButton> primary_;
};

// The scrolled column: paints the logo's and the card's shadows under them.
class AuthColumn : public QWidget
{
public:
    explicit AuthColumn(QWidget* parent) : QWidget(parent) {}
    void setShadowed(ZeredLogoView* logo, QWidget* card)
    {
        logo_ = logo;
        card_ = card;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (logo_) {
            const QRectF r(logo_->mapTo(this, QPoint(0, 0)), logo_->size());
            Glass::paintShadow(p, Glass::roundedRect(r, logo_->cornerRadius()), logoShadow());
        }
        if (card_)
            Glass::paintShadow(p, Glass::roundedRect(QRectF(card_->geometry()), kCardRadius), cardShadow());
    }

private:
    QPointer<ZeredLogoView> logo_;
    QPointer<QWidget> card_;
};

} // namespace authview

using namespace authview;

AuthView::AuthView(AuthViewModel& authViewModel, QWidget* parent)
    : QWidget(parent), model_(authViewModel)
{
    setObjectName(QStringLiteral("authView"));
    // Long enough that dragging the window's edge scales from the picture in hand rather than
    // decoding it again at each step.
    dropBackground_ = new QTimer(this);
    dropBackground_->setSingleShot(true);
    dropBackground_->setInterval(1000);
    connect(dropBackground_, &QTimer::timeout, this, [this] {
        background_ = QPixmap();
        BundledImages::release(BundledImages::brandBackdropPath());
    });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    // A slim indicator over the backdrop rather than a grey track beside it.
    scroll_->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
        "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 80); border-radius: 3px; min-height: 30px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
    outer->addWidget(scroll_);

    auto* column = new AuthColumn(scroll_);
    column->setAutoFillBackground(false);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addStretch(1);

    // Header: logo, overline, wordmark, tagline.
    auto* header = new QWidget(column);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 36);
    headerLayout->setSpacing(10);
    auto* logo = new ZeredLogoView(64, 18, header);
    headerLayout->addWidget(logo, 0, Qt::AlignHCenter);
    QLabel* overline = textLabel(QStringLiteral("ZERED"), tracked(Fonts::instrumentSans(10, QFont::DemiBold), 3),
                                 Color::zeredAccentPink(), header);
    QLabel* wordmark = textLabel(QStringLiteral("Rudiv UD"),
                                 tracked(Fonts::named(QStringLiteral("HelveticaNowDisplay-Black"), 30), -0.5),
                                 Color::zeredTextPrimary(), header);
    QLabel* tagline = textLabel(QStringLiteral("Your AI-powered second brain"), Fonts::instrumentSans(15),
                                Color::zeredTextSecondary(), header);
    for (QLabel* label : {overline, wordmark, tagline})
        headerLayout->addWidget(label, 0, Qt::AlignHCenter);
    columnLayout->addWidget(header);

    // Card.
    auto* card = new AuthCard(column);
    card->setObjectName(QStringLiteral("authCard"));
    card->setMaximumWidth(kCardMaxWidth);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    cardLayout->setSpacing(kCardSpacing);

    modeSwitch_ = new ModeSwitch([this](bool signUp) { setSignUp(signUp); }, card);
    cardLayout->addWidget(modeSwitch_);

    auto* fields = new QWidget(card);
    auto* fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    fieldsLayout->setSpacing(0);
    emailField_ = new AuthTextField(QStringLiteral("Email"), false, QStringLiteral("envelope"), fields);
    passwordField_ = new AuthTextField(QStringLiteral("Password"), true, QStringLiteral("lock"), fields);
    confirmField_ = new AuthTextField(QStringLiteral("Confirm Password"), true, QStringLiteral("lock.rotation"));
    fieldsLayout->addWidget(emailField_);
    fieldsLayout->addSpacing(kFieldSpacing);
    fieldsLayout->addWidget(passwordField_);
    confirmReveal_ = new SpringReveal(confirmField_, kFieldSpacing, false, fields);
    fieldsLayout->addWidget(confirmReveal_);
    auto* forgotRow = new QWidget;
    auto* forgotLayout = new QHBoxLayout(forgotRow);
    forgotLayout->setContentsMargins(0, 0, 0, 0);
    forgotLayout->addStretch(1);
    forgotButton_ = new LinkButton(QStringLiteral("Forgot password?"), forgotRow);
    forgotLayout->addWidget(forgotButton_);
    forgotReveal_ = new SpringReveal(forgotRow, kFieldSpacing, true, fields);
    fieldsLayout->addWidget(forgotReveal_);
    cardLayout->addWidget(fields);
    confirmReveal_->setOverlay(card);
    forgotReveal_->setOverlay(card);

    errorRow_ = new ErrorRow(card);
    cardLayout->addWidget(errorRow_);
    primaryButton_ = new PrimaryButton(card);
    primaryButton_->setObjectName(QStringLiteral("authPrimaryButton"));
    cardLayout->addWidget(primaryButton_);
    cardLayout->addWidget(new OrDivider(card));
    appleButton_ = new AppleButton(card);
    appleButton_->setObjectName(QStringLiteral("authAppleButton"));
    cardLayout->addWidget(appleButton_);
    card->setDecorated(modeSwitch_, primaryButton_);
    QWidget* order[] = {modeSwitch_->login(), modeSwitch_->signUp(), emailField_, passwordField_,
                        confirmField_, forgotButton_, primaryButton_, appleButton_};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    auto* cardRow = new QHBoxLayout;
    cardRow->setContentsMargins(kCardOuterPadding, 0, kCardOuterPadding, 0);
    cardRow->setSpacing(0);
    cardRow->addStretch(1);
    cardRow->addWidget(card, 1000);
    cardRow->addStretch(1);
    columnLayout->addLayout(cardRow);
    columnLayout->addStretch(1);
    column->setShadowed(logo, card);
    scroll_->setWidget(column);
    scroll_->widget()->setAutoFillBackground(false);

    connect(emailField_, &AuthTextField::textChanged, this, [this](const QString& text) {
        email_ = text;
        refresh();
    });
    connect(passwordField_, &AuthTextField::textChanged, this, [this](const QString& text) {
        password_ = text;
        refresh();
    });
    connect(confirmField_, &AuthTextField::textChanged, this, [this](const QString& text) {
        confirmPassword_ = text;
    });
    connect(primaryButton_, &QAbstractButton::clicked, this, &AuthView::submitCredentials);
    connect(forgotButton_, &QAbstractButton::clicked, this, &AuthView::requestPasswordReset);
    connect(appleButton_, &QAbstractButton::clicked, this, [this] { model_.signInWithApple(); });
    connect(&model_, &AuthViewModel::isLoadingChanged, this, &AuthView::refresh);
    connect(&model_, &AuthViewModel::errorMessageChanged, this, &AuthView::refresh);
    refresh();
}

AuthView::~AuthView() = default;

bool AuthView::isReady(bool isLoading, const QString& email, const QString& password)
{
    return !isLoading && !email.isEmpty() && !password.isEmpty();
}

void AuthView::setSignUp(bool signUp)
{
    Motion::withAnimation(kSpringToggle, [&] {
        isSignUp_ = signUp;
        modeSwitch_->select(signUp);
        confirmReveal_->setShown(signUp);
        forgotReveal_->setShown(!signUp);
        refresh();
    });
}

void AuthView::submitCredentials()
{
    if (isSignUp_) {
        // A confirmation that differs sends nothing and shows nothing.
        if (password_ == confirmPassword_)
            model_.signUp(email_, password_);
        return;
    }
    model_.signIn(email_, password_);
}

void AuthView::requestPasswordReset()
{
    model_.resetPassword(email_);
}

void AuthView::refresh()
{
    const bool loading = model_.isLoading();
    primaryButton_->setState(isSignUp_ ? QStringLiteral("Create Account") : QStringLiteral("Login"),
                             isReady(loading, email_, password_), loading);
    appleButton_->setEnabled(!loading);
    appleButton_->update();
    forgotButton_->setEnabled(!email_.isEmpty());
    errorRow_->setMessage(model_.errorMessage());
    if (QWidget* card = primaryButton_->parentWidget())
        card->update();
}

void AuthView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (scaledBackground_.size() != size() * devicePixelRatioF()) {
        const QString backdrop = BundledImages::brandBackdropPath();
        scaledBackground_ = BundledImages::takeFilling(backdrop, size(), devicePixelRatioF());
        if (scaledBackground_.isNull()) {
            if (background_.isNull())
                background_ = BundledImages::pixmap(backdrop);
            scaledBackground_ = BundledImages::filling(background_, size(), devicePixelRatioF());
            if (!background_.isNull())
                dropBackground_->start();
        }
    }
    p.drawPixmap(0, 0, scaledBackground_);
    p.fillRect(rect(), Color::white(0.55));
}

} // namespace zered
