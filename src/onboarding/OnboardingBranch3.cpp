#include "onboarding/OnboardingBranch3.h"

#include "design/Accessibility.h"
#include "design/BoxLayouts.h"
#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/EmojiView.h"
#include "design/Glass.h"
#include "design/HoverButton.h"
#include "design/PaintedView.h"
#include "design/PillButton.h"
#include "design/Surface.h"
#include "design/Symbols.h"
#include "design/TextView.h"
#include "onboarding/OBBranchQuestionPage.h"
#include "onboarding/OBSidebar.h"
#include "onboarding/OnboardingStyle.h"
#include "onboarding/OnboardingViewModel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPainter>

namespace zered {

namespace {

// The peach box under the reassurance: a bulb and a suggestion to try a document after all.
class HintBox : public QWidget
{
public:
    explicit HintBox(QWidget* parent)
        : QWidget(parent)
    {
        auto* row = hbox(this, 10);
        row->setContentsMargins(14, 14, 14, 14);
        const int box = int(Symbols::boxSize(12));
        row->addWidget(new PaintedView(
                           QSize(box, box + 1),
                           [](QPainter& p, const QRectF& r) {
                               // One point lower than the text's top.
                               Symbols::drawCentered(p, QStringLiteral("lightbulb.fill"),
                                                     QPointF(r.center().x(), 1 + r.width() / 2), 12,
                                                     Color::zeredPeach());
                           },
                           this),
                       0, Qt::AlignTop);
        auto* text =
            new TextView(QStringLiteral("For a better demo, try uploading a document.\nZered will "
                                        "use it to personalize your prompts."),
                         ob::sans(12, QFont::Medium), Color::zeredTextSecondary(), this);
        row->addWidget(text, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape =
            Glass::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
        p.fillPath(shape, Color::hex(QStringLiteral("#FFF7ED")));
        p.setPen(QPen(Color::withOpacity(Color::zeredPeach(), 0.25), 1));
        p.drawPath(shape);
    }
};

// "Actually, I have one →": the label alone.
class TextButton : public HoverButton
{
public:
    TextButton(const QString& text, QWidget* parent)
        : HoverButton(parent)
    {
        setText(text);
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        QFontMetricsF fm(ob::sans(12, QFont::Medium));
        return {int(std::ceil(fm.horizontalAdvance(text()))), int(std::ceil(fm.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(ob::sans(12, QFont::Medium));
        p.setPen(Color::zeredGray());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

std::pair<QString, QString> OnboardingBranch3::texts(UserRole role)
{
    switch (role) {
    case UserRole::Solopreneur:
        return {QStringLiteral("Got a\nproject plan?"),
                QStringLiteral("Zered will structure your context.")};
    case UserRole::ContentCreator:
        return {QStringLiteral("Got a brief\nor a script?"),
                QStringLiteral("Zered will adapt the style to your content.")};
    case UserRole::Freelancer:
        return {QStringLiteral("Got a\nclient brief?"),
                QStringLiteral("Zered will adapt the tone to your client.")};
    case UserRole::VibeCoder:
        return {QStringLiteral("Got a doc\nfor your project?"),
                QStringLiteral("Zered will build your technical context.")};
    case UserRole::Ecommerce:
        return {QStringLiteral("Got info\nabout your store?"),
                QStringLiteral("Zered will personalize your sales messages.")};
    case UserRole::Marketer:
        return {QStringLiteral("Got a strategy\nor a brief?"),
                QStringLiteral("Zered will optimize your marketing prompts.")};
    case UserRole::PowerUser:
        return {QStringLiteral("Got a doc\nto load?"),
                QStringLiteral("Zered analyzes everything and builds the best context.")};
    }
    return {};
}

OnboardingBranch3::OnboardingBranch3(OnboardingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , vm_(vm)
{
    setObjectName(QStringLiteral("OnboardingBranch3"));
    auto* row = hbox(this);
    row->addWidget(new OBSidebar(5, OBSidebar::standardSteps(), this));
    auto* content = new Surface(Qt::white, this);
    auto* contentLayout = vbox(content);

    // Question state: the role's options, two to a row.
    const UserRole role = vm_.userRole().value_or(UserRole::Solopreneur);
    options_ = OnboardingViewModel::documentOptions(role);
    auto* cards = new QWidget;
    auto* rows = vbox(cards, 16);
    for (qsizetype i = 0; i < options_.size(); i += 2) {
        auto* cardRow = hbox(nullptr, 16);
        for (qsizetype j = i; j < std::min(i + 2, options_.size()); ++j) {
            auto* card = new BranchCard(options_[j].emoji, options_[j].label, cards);
            cardRow->addWidget(card, 1);
            connect(card, &QAbstractButton::clicked, this,
                    [this, type = options_[j].type] { vm_.selectReadyFileType(type); });
            cards_.append(card);
        }
        rows->addLayout(cardRow, 1);
    }
    // Several cards give the same kind of file: the one pressed is the answer.
    for (BranchCard* card : std::as_const(cards_)) {
        Accessibility::setChecked(card, false);
        connect(card, &QAbstractButton::clicked, this, [this, card] {
            for (BranchCard* other : std::as_const(cards_))
                Accessibility::setChecked(other, other == card);
        });
    }
    const auto [question, subtitle] = texts(role);
    question_ =
        new OBBranchQuestionPage(QStringLiteral("STEP 5 OF 6"), question, subtitle, cards, content);
    contentLayout->addWidget(question_);

    // No-document state.
    noDocument_ = new QWidget(content);
    auto* column = vbox(noDocument_, 32);
    column->addStretch(1);
    auto* message = new QWidget(noDocument_);
    auto* messageLayout = vbox(message, 20);
    messageLayout->setContentsMargins(60, 0, 60, 0);
    messageLayout->addWidget(new EmojiView(QStringLiteral("\U0001F4ED"), 48, message), 0,
                             Qt::AlignHCenter);
    auto* texts = new QWidget(message);
    auto* textsLayout = vbox(texts, 8);
    auto* title =
        new TextView(QStringLiteral("No problem!"), ob::black(24, -0.5), Color::charcoal(), texts);
    title->setAlignment(Qt::AlignHCenter);
    textsLayout->addWidget(title);
    auto* body = new TextView(
        QStringLiteral(
            "You can start without a document.\nZered will adapt to whatever you provide."),
        ob::sans(14), Color::zeredTextSecondary(), texts);
    body->setAlignment(Qt::AlignHCenter);
    textsLayout->addWidget(body);
    messageLayout->addWidget(texts);
    messageLayout->addWidget(new HintBox(message), 0, Qt::AlignHCenter);
    column->addWidget(message);
    auto* buttons = new QWidget(noDocument_);
    auto* buttonsLayout = vbox(buttons, 12);
    continueWithout_ = ob::accentButton(QStringLiteral("Continue without a document \u2192"),
                                        ob::bold(14), 14, {0, 5}, {28, 12, 28, 12}, buttons);
    buttonsLayout->addWidget(continueWithout_, 0, Qt::AlignHCenter);
    haveOne_ = new TextButton(QStringLiteral("Actually, I have one \u2192"), buttons);
    buttonsLayout->addWidget(haveOne_, 0, Qt::AlignHCenter);
    column->addWidget(buttons);
    column->addStretch(1);
    contentLayout->addWidget(noDocument_);
    row->addWidget(content, 1);

    connect(continueWithout_, &QAbstractButton::clicked, this, [this] {
        vm_.setShowNoDocumentWarning(false);
        vm_.goTo(OnboardingStep::PromptBuild);
    });
    connect(haveOne_, &QAbstractButton::clicked, this,
            [this] { vm_.setShowNoDocumentWarning(false); });
    connect(&vm_, &OnboardingViewModel::showNoDocumentWarningChanged, this,
            &OnboardingBranch3::updateState);
    updateState();
}

bool OnboardingBranch3::showsNoDocumentState() const
{
    return !noDocument_->isHidden();
}

void OnboardingBranch3::updateState()
{
    const bool warning = vm_.showNoDocumentWarning();
    QWidget* leaving = warning ? question_ : noDocument_;
    QWidget* coming = warning ? noDocument_ : question_;
    const QWidget* focus = QApplication::focusWidget();
    const bool focusLeaves =
        isVisible() && !leaving->isHidden() && (!focus || leaving->isAncestorOf(focus));
    question_->setVisible(!warning);
    noDocument_->setVisible(warning);
    // The choice that turned the page hid the control that had the keyboard: the keyboard, and
    // a screen reader, go on with the state that came.
    if (focusLeaves)
        ControlFeedback::focusFirstControl(coming);
}

} // namespace zered
