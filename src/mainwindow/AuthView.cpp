#include "mainwindow/AuthView.h"

#include "design/BundledImages.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Labels.h"
#include "design/Motion.h"
#include "design/RoundedBox.h"
#include "design/SpringReveal.h"
#include "mainwindow/AuthBackdrop.h"
#include "mainwindow/AuthControls.h"
#include "mainwindow/AuthTextField.h"
#include "mainwindow/AuthViewModel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zered {

namespace {
constexpr int kCardMaxWidth = 420;
constexpr int kCardOuterPadding = 24;
constexpr int kCardPadding = 28;
constexpr int kCardSpacing = 20;
constexpr int kFieldSpacing = 12;
} // namespace

using namespace authview;

AuthView::AuthView(AuthViewModel& authViewModel, QWidget* parent)
    : QWidget(parent)
    , model_(authViewModel)
{
    setObjectName(QStringLiteral("authView"));
    backdrop_ = new FittedPicture(BundledImages::brandBackdropPath(), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    // A slim indicator over the backdrop rather than a grey track beside it.
    scroll_->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
                       "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 80); "
                       "border-radius: 3px; min-height: 30px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));
    outer->addWidget(scroll_);

    // The column paints the logo's and the card's shadows under them.
    auto* column = new ShadowCanvas(scroll_);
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
    auto* logo = new LogoTile(64, 18, header);
    headerLayout->addWidget(logo, 0, Qt::AlignHCenter);
    QLabel* overline = Labels::text(QStringLiteral("ZERED"),
                                    Fonts::tracked(Fonts::instrumentSans(10, QFont::DemiBold), 3),
                                    Color::zeredAccentPink(), header);
    QLabel* wordmark =
        Labels::text(QStringLiteral("Rudiv UD"), Fonts::display(30, QFont::Black, -0.5),
                     Color::zeredTextPrimary(), header);
    QLabel* tagline = Labels::text(QStringLiteral("Your AI-powered second brain"),
                                   Fonts::instrumentSans(15), Color::zeredTextSecondary(), header);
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
    emailField_ =
        new AuthTextField(QStringLiteral("Email"), false, QStringLiteral("envelope"), fields);
    passwordField_ =
        new AuthTextField(QStringLiteral("Password"), true, QStringLiteral("lock"), fields);
    confirmField_ = new AuthTextField(QStringLiteral("Confirm Password"), true,
                                      QStringLiteral("lock.rotation"));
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
    browserWait_ = new BrowserWaitRow(card);
    cardLayout->addWidget(browserWait_);
    card->setDecorated(modeSwitch_, primaryButton_);
    QWidget* order[] = {modeSwitch_->login(), modeSwitch_->signUp(), emailField_,
                        passwordField_,       confirmField_,         forgotButton_,
                        primaryButton_,       appleButton_,          browserWait_->cancelButton()};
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
    connect(confirmField_, &AuthTextField::textChanged, this,
            [this](const QString& text) { confirmPassword_ = text; });
    connect(primaryButton_, &QAbstractButton::clicked, this, &AuthView::submitCredentials);
    connect(forgotButton_, &QAbstractButton::clicked, this, &AuthView::requestPasswordReset);
    connect(appleButton_, &QAbstractButton::clicked, this, [this] { model_.signInWithApple(); });
    connect(browserWait_->cancelButton(), &QAbstractButton::clicked, &model_,
            &AuthViewModel::cancelAppleSignIn);
    connect(&model_, &AuthViewModel::isLoadingChanged, this, &AuthView::refresh);
    connect(&model_, &AuthViewModel::isWaitingForBrowserChanged, this, &AuthView::refresh);
    connect(&model_, &AuthViewModel::errorMessageChanged, this, &AuthView::refresh);
    refresh();
}

AuthView::~AuthView() = default;

void AuthView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // What is typed first is the address: the field has the keyboard as the screen shows (also
    // when it replaces the splash in a window that is already active, where nothing else would
    // give it).
    QWidget* current = window()->focusWidget();
    if (!current || !isAncestorOf(current) || !current->isVisible())
        emailField_->lineEdit()->setFocus(Qt::OtherFocusReason);
    // A window manager that keeps a starting program's window in the background (openbox gives
    // it no focus without a user time) leaves the keys with whatever had them: at launch,
    // while none of our windows is active, the window asks to be activated. Asked before it is
    // mapped, the request is made as it maps, while the X server has nothing else to do; asked
    // after its first picture, the request's round trip would wait for the server to take in
    // the whole frame.
    if (!QApplication::activeWindow())
        window()->activateWindow();
}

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
    const bool waiting = model_.isWaitingForBrowser();
    // The Apple button waits with its flow; everything else stays usable. The keyboard goes
    // from the Apple button to Cancel and back as they take turns.
    QAbstractButton* leaving =
        waiting ? static_cast<QAbstractButton*>(appleButton_) : browserWait_->cancelButton();
    QAbstractButton* coming =
        waiting ? browserWait_->cancelButton() : static_cast<QAbstractButton*>(appleButton_);
    const bool handOver = leaving->hasFocus();
    browserWait_->setVisible(waiting);
    appleButton_->setEnabled(!loading && !waiting);
    appleButton_->update();
    if (handOver && coming->isEnabled())
        coming->setFocus(Qt::OtherFocusReason);
    forgotButton_->setEnabled(!email_.isEmpty());
    errorRow_->setMessage(model_.errorMessage());
    if (QWidget* card = primaryButton_->parentWidget())
        card->update();
}

void AuthView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    backdrop_->paint(p, size(), devicePixelRatioF());
    p.fillRect(rect(), Color::white(0.55));
}

} // namespace zered
