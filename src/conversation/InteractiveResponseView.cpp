#include "conversation/InteractiveResponseView.h"

#include "conversation/MultiChoiceElementView.h"
#include "conversation/SingleChoiceElementView.h"
#include "conversation/SliderElementView.h"
#include "conversation/TextElementView.h"
#include "conversation/ToggleElementView.h"
#include "conversation/VaultAnswerWriter.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Motion.h"
#include "design/Shadow.h"
#include "design/Symbols.h"
#include "design/Transition.h"
#include "model/SliderRange.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zered {

namespace {

const Shadow& submitShadow()
{
    static const Shadow shadow{Color::withOpacity(Color::zeredPeachAlias(), 0.3), 8, QPointF(0, 4)};
    return shadow;
}

QPainterPath submitShape(const QRectF& rect)
{
    return Glass::roundedRect(rect, 24);
}

// "Submit" with its symbol, white on the peach-to-lime gradient. Its shadow is painted by the
// form, under it, so the button's edge lines up with the cards above.
class SubmitButton : public QAbstractButton
{
public:
    explicit SubmitButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setAccessibleName(QStringLiteral("Submit"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics text(Fonts::system(14, QFont::DemiBold));
        const int height = std::max(16, text.height());
        return {24 + 16 + 8 + text.horizontalAdvance(label()) + 24, 12 + height + 12};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        p.fillPath(submitShape(r),
                   LinearGradient{{{0, Color::zeredPeachAlias()}, {1, Color::zeredLimeAlias()}}}
                       .toGradient(r));
        if (isDown())
            p.fillPath(submitShape(r), Color::withOpacity(Qt::black, 0.06));
        const QPixmap symbol = Symbols::pixmap(QStringLiteral("checkmark.circle.fill"), Qt::white,
                                               16, devicePixelRatioF());
        p.drawPixmap(QPointF(24, (r.height() - 16) / 2), symbol);
        p.setFont(Fonts::system(14, QFont::DemiBold));
        p.setPen(Qt::white);
        p.drawText(r.adjusted(24 + 16 + 8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, label());
    }

private:
    static QString label() { return QStringLiteral("Submit"); }
};

QWidget* makeSentNote(QWidget* parent)
{
    auto* note = new QWidget(parent);
    note->setObjectName(QStringLiteral("sentNote"));
    note->setAccessibleName(QStringLiteral("Responses sent"));
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(6);
    auto* symbol = new QLabel(note);
    symbol->setPixmap(Symbols::pixmap(QStringLiteral("checkmark.circle.fill"), Color::systemGreen(),
                                      13, note->devicePixelRatioF()));
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* text = new QLabel(QStringLiteral("Responses sent"), note);
    text->setTextFormat(Qt::PlainText);
    text->setFont(Fonts::system(12, QFont::Medium));
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, Color::withOpacity(Color::systemGreen(), 0.8));
    text->setPalette(palette);
    row->addWidget(text, 0, Qt::AlignVCenter);
    return note;
}

template <class V>
std::optional<V> answerIn(const std::optional<QMap<QString, V>>& map, const QString& id)
{
    if (!map || !map->contains(id))
        return std::nullopt;
    return map->value(id);
}

} // namespace

InteractiveResponseView::InteractiveResponseView(
    const QList<InteractiveElement>& elements, std::optional<QUuid> messageId,
    std::optional<QUuid> vaultId, bool isSubmitted, ChatSubmit submitToChat,
    std::optional<InteractiveResponse> initialResponses, ResponsesCallback onResponsesUpdate,
    QWidget* parent)
    : QWidget(parent)
    , elements_(elements)
    , messageId_(messageId)
    , vaultId_(vaultId)
    , isSubmitted_(isSubmitted)
    , submitToChat_(std::move(submitToChat))
    , onResponsesUpdate_(std::move(onResponsesUpdate))
    , responses_(initialResponses.value_or(InteractiveResponse::withEmptyMaps()))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(16);
    for (const InteractiveElement& element :
         elements_.first(std::min(elements_.size(), kShownQuestions))) {
        FormElementView* view = elementView(element);
        views_.append(view);
        column->addWidget(view);
    }
    if (elements_.size() > kShownQuestions) {
        auto* more = new QLabel(notShownQuestionsLine(elements_.size() - kShownQuestions), this);
        more->setObjectName(QStringLiteral("notShownQuestions"));
        more->setTextFormat(Qt::PlainText);
        more->setFont(Fonts::system(12, QFont::Medium));
        QPalette palette = more->palette();
        palette.setColor(QPalette::WindowText, Color::zeredTextSecondary());
        more->setPalette(palette);
        column->addWidget(more, 0, Qt::AlignLeft);
    }
    if (!vaultId_) {
        submitButton_ = new SubmitButton(this);
        connect(submitButton_, &QAbstractButton::clicked, this, [this] { submitResponses(); });
        sentNote_ = makeSentNote(this);
        // The button's top padding.
        auto* footer = new QVBoxLayout;
        footer->setContentsMargins(0, 4, 0, 0);
        footer->setSpacing(0);
        footer->addWidget(submitButton_, 0, Qt::AlignLeft);
        column->addLayout(footer);
        column->addWidget(sentNote_, 0, Qt::AlignLeft);
    }
    column->addStretch(1);
    applyLock();
}

FormElementView* InteractiveResponseView::elementView(const InteractiveElement& element)
{
    const QString id = element.id;
    const bool locked = isLocked();
    switch (element.type) {
    case InteractiveElementType::Toggle:
        return new ToggleElementView(
            element,
            {[this, id] { return answerIn(responses_.toggleValues, id).value_or(false); },
             [this, id](const bool& on) {
                 writeAnswer(&InteractiveResponse::toggleValues, id, std::optional(on));
             }},
            locked, this);
    case InteractiveElementType::Slider: {
        // Unanswered, the slider rests in the middle of its range; that starting place is not an
        // answer: nothing is kept for it until the user moves it.
        const SliderRange range = SliderRange::of(element);
        const double fallback = (range.lower + range.upper) * 0.5;
        return new SliderElementView(
            element,
            {[this, id, fallback] {
                 return answerIn(responses_.sliderValues, id).value_or(fallback);
             },
             [this, id](const double& v) {
                 writeAnswer(&InteractiveResponse::sliderValues, id, std::optional(v));
             }},
            locked, this);
    }
    case InteractiveElementType::SingleChoice:
        return new SingleChoiceElementView(
            element,
            {[this, id] { return answerIn(responses_.singleChoiceValues, id); },
             [this, id](const std::optional<QString>& v) {
                 writeAnswer(&InteractiveResponse::singleChoiceValues, id, v);
             }},
            locked, this);
    case InteractiveElementType::MultiChoice:
        return new MultiChoiceElementView(
            element,
            {[this, id] {
                 return answerIn(responses_.multiChoiceValues, id).value_or(QStringList());
             },
             [this, id](const QStringList& v) {
                 writeAnswer(&InteractiveResponse::multiChoiceValues, id, std::optional(v));
             }},
            locked, this);
    case InteractiveElementType::Text:
        break;
    }
    return new TextElementView(
        element,
        {[this, id] { return answerIn(responses_.textValues, id).value_or(QString()); },
         [this, id](const QString& v) {
             writeAnswer(&InteractiveResponse::textValues, id, std::optional(v));
         }},
        locked, this);
}

template <class V>
void InteractiveResponseView::writeAnswer(std::optional<QMap<QString, V>> InteractiveResponse::*map,
                                          const QString& id, std::optional<V> value)
{
    // One read-modify-write of the whole answer set: the map is present afterwards even when
    // the write removed its only key.
    InteractiveResponse next = responses_;
    QMap<QString, V> answers = (next.*map).value_or(QMap<QString, V>());
    if (value)
        answers.insert(id, *value);
    else
        answers.remove(id);
    next.*map = answers;
    setResponses(next);
}

void InteractiveResponseView::paintEvent(QPaintEvent*)
{
    if (!submitButton_ || !submitButton_->isVisible())
        return;
    QPainter p(this);
    Glass::paintShadow(p, submitShape(QRectF(submitButton_->geometry())), submitShadow());
}

void InteractiveResponseView::setResponses(const InteractiveResponse& responses)
{
    if (responses == responses_)
        return;
    responses_ = responses;
    for (FormElementView* view : views_)
        view->refresh();
    responsesDidChange(responses_);
}

void InteractiveResponseView::responsesDidChange(const InteractiveResponse& responses)
{
    // A copy: the callback may change the answers again.
    const InteractiveResponse answers = responses;
    if (onResponsesUpdate_)
        onResponsesUpdate_(answers);
    if (vaultId_)
        (writer_ ? *writer_ : VaultAnswerWriter::shared()).save(*vaultId_, answers);
}

void InteractiveResponseView::submitResponses()
{
    if (onResponsesUpdate_) {
        onResponsesUpdate_(responses_);
        return;
    }
    if (!messageId_ || !submitToChat_)
        return;
    const InteractiveResponse answers = responses_;
    Motion::withAnimation(Spring{0.3, 0.8}, [&] {
        // Only answers that really went lock the form: an empty set sends nothing.
        if (submitToChat_(*messageId_, answers, elements_)) {
            localIsSubmitted_ = true;
            applyLock();
        }
    });
}

void InteractiveResponseView::setSubmitted(bool isSubmitted)
{
    if (isSubmitted_ == isSubmitted)
        return;
    isSubmitted_ = isSubmitted;
    applyLock();
}

void InteractiveResponseView::applyLock()
{
    const bool locked = isLocked();
    for (FormElementView* view : views_)
        view->setEnabled(!locked);
    if (!submitButton_)
        return;
    // The footer changes at once; the note fades in with the submit's spring.
    submitButton_->setVisible(!locked);
    const TransitionStyle fade = TransitionStyle::fadeOnly();
    Transition::setShown(sentNote_, locked, fade, fade);
    // Room below the button for its shadow.
    layout()->setContentsMargins(0, 8, 0, locked ? 0 : submitShadow().fullMargins().bottom());
    update();
}

} // namespace zered
