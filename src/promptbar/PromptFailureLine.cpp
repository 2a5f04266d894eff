#include "promptbar/PromptFailureLine.h"

#include "design/Accessibility.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Labels.h"
#include "design/ZeredStrings.h"
#include "promptbar/InputCapsule.h"

#include <QHBoxLayout>

namespace zered {

namespace {

QString why(const PromptFailure& failure, bool fr)
{
    using Cause = PromptFailure::Cause;
    // Whatever the workflow wrote, on one line.
    const QString said = failure.said.simplified();
    if (!said.isEmpty())
        return said;
    switch (failure.cause) {
    case Cause::Reported:
        return fr ? QStringLiteral("le workflow a signalé un échec")
                  : QStringLiteral("the workflow reported a failure");
    case Cause::NoPrompt:
        return fr ? QStringLiteral("la réponse ne contenait aucun prompt")
                  : QStringLiteral("the answer held no prompt");
    case Cause::Empty:
        return fr ? QStringLiteral("la réponse était vide")
                  : QStringLiteral("the answer was empty");
    case Cause::NotAPrompt:
        return fr ? QStringLiteral("la réponse n’était pas un prompt")
                  : QStringLiteral("the answer was not a prompt");
    case Cause::HttpError:
        return (fr ? QStringLiteral("le serveur a répondu par l’erreur %1")
                   : QStringLiteral("the server answered with error %1"))
            .arg(failure.httpStatus);
    case Cause::TimedOut:
        return fr ? QStringLiteral("aucune réponse n’est arrivée à temps")
                  : QStringLiteral("no answer came in time");
    case Cause::ConnectionLost:
        return fr ? QStringLiteral("la connexion a été interrompue")
                  : QStringLiteral("the connection was lost");
    case Cause::TooLarge:
        return fr ? QStringLiteral("la réponse était trop volumineuse")
                  : QStringLiteral("the answer was too large");
    case Cause::Unreachable:
        break;
    }
    return fr ? QStringLiteral("le workflow est injoignable")
              : QStringLiteral("the workflow could not be reached");
}

} // namespace

PromptFailureLine::PromptFailureLine(QWidget* parent)
    : GlassCapsule(parent)
{
    // Heard as it appears, without taking the keyboard from the field the user goes on typing in.
    Accessibility::setOutcomeLine(this);
    setObjectName(QStringLiteral("PromptFailureLine"));
    // As wide as the field at most: a long reason is shortened, never a wider panel.
    setMaximumWidth(PromptInput::capsuleWidth);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 16, 10);
    row->setSpacing(8);
    row->addWidget(Labels::symbol(QStringLiteral("exclamationmark.triangle.fill"),
                                  Color::zeredPeach(), 13, Symbols::Weight::regular, this),
                   0, Qt::AlignVCenter);
    label_ = new ElidedLabel(QString(), Qt::ElideRight, this);
    label_->setFont(Fonts::instrumentSans(12, QFont::Medium));
    Labels::setTextColor(label_, Color::white(0.9));
    row->addWidget(label_, 1, Qt::AlignVCenter);
    connect(&ZeredStrings::shared(), &ZeredStrings::languageChanged, this,
            &PromptFailureLine::refreshText);
}

void PromptFailureLine::setFailure(const PromptFailure& failure)
{
    failure_ = failure;
    refreshText();
}

QString PromptFailureLine::text() const
{
    return label_->fullText();
}

QString PromptFailureLine::textFor(const PromptFailure& failure, bool french)
{
    return (french ? QStringLiteral("Aucun prompt n’a été créé\u00A0: ")
                   : QStringLiteral("No prompt was made: ")) +
           why(failure, french);
}

void PromptFailureLine::refreshText()
{
    if (!failure_)
        return;
    const QString line = textFor(*failure_, ZeredStrings::shared().isFrench());
    if (line == label_->fullText())
        return;
    label_->setFullText(line);
    setToolTip(line);
    Accessibility::setOutcomeText(this, line);
}

} // namespace zered
