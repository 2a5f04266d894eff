#include "mainwindow/UnsavedEditsDialog.h"

#include "design/Accessibility.h"
#include "design/Color.h"
#include "vault/UnsavedEdits.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zered {

namespace {

QPointer<UnsavedEditsDialog> asked;

QString quoted(const QString& title, bool french)
{
    const QString shown = title.trimmed().isEmpty()
                              ? (french ? QStringLiteral("Sans titre") : QStringLiteral("Untitled"))
                              : title;
    return french ? QStringLiteral("« %1 »").arg(shown) : QStringLiteral("“%1”").arg(shown);
}

QString messageFor(const QStringList& titles, bool french)
{
    QStringList names;
    for (const QString& title : titles)
        names.append(quoted(title, french));
    if (names.size() == 1)
        return french ? QStringLiteral("%1 a des modifications non enregistrées. Sans "
                                       "enregistrement, elles seront perdues.")
                            .arg(names.constFirst())
                      : QStringLiteral("%1 has edits that are not saved. If you do not save "
                                       "them, they are lost.")
                            .arg(names.constFirst());
    return french ? QStringLiteral("%1 documents ont des modifications non enregistrées : %2. "
                                   "Sans enregistrement, elles seront perdues.")
                        .arg(names.size())
                        .arg(names.join(QStringLiteral(", ")))
                  : QStringLiteral("%1 documents have edits that are not saved: %2. If you do "
                                   "not save them, they are lost.")
                        .arg(names.size())
                        .arg(names.join(QStringLiteral(", ")));
}

// Holds the answer for the coroutine that asks: the dialog's, or Cancel when it goes unanswered.
class AnswerRelay : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void given(int answer);
};

} // namespace

UnsavedEditsDialog::UnsavedEditsDialog(Leaving leaving, const QStringList& titles, bool french,
                                       QWidget* parent)
    : QDialog(parent)
    , french_(french)
    , leaving_(leaving)
{
    setObjectName(QStringLiteral("unsavedEditsDialog"));
    const QString heading =
        leaving == Leaving::Quit
            ? (french ? QStringLiteral("Enregistrer tes modifications avant de quitter ?")
                      : QStringLiteral("Save your edits before quitting?"))
            : (french ? QStringLiteral("Enregistrer tes modifications avant de te déconnecter ?")
                      : QStringLiteral("Save your edits before signing out?"));
    setWindowTitle(heading);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(10);
    auto* title = new QLabel(heading, this);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    message_ = new QLabel(messageFor(titles, french), this);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setMinimumWidth(380);
    column->addWidget(message_);
    failure_ = new QLabel(this);
    failure_->setObjectName(QStringLiteral("unsavedEditsFailure"));
    failure_->setTextFormat(Qt::PlainText);
    failure_->setWordWrap(true);
    QPalette red = failure_->palette();
    red.setColor(QPalette::WindowText, Color::systemRed());
    failure_->setPalette(red);
    Accessibility::setOutcomeLine(failure_);
    failure_->hide();
    column->addWidget(failure_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    discard_ =
        new QPushButton(french ? QStringLiteral("Abandonner") : QStringLiteral("Discard"), this);
    cancel_ = new QPushButton(french ? QStringLiteral("Annuler") : QStringLiteral("Cancel"), this);
    save_ = new QPushButton(french ? QStringLiteral("Enregistrer") : QStringLiteral("Save"), this);
    buttons->addWidget(discard_);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    column->addLayout(buttons);
    for (QPushButton* button : {discard_, cancel_, save_})
        button->setAutoDefault(false);
    save_->setDefault(true);
    // The buttons in the order they are read and tabbed through: the first answer first.
    setTabOrder(save_, cancel_);
    setTabOrder(cancel_, discard_);
    connect(save_, &QPushButton::clicked, this, [this] { Q_EMIT answered(Save); });
    connect(discard_, &QPushButton::clicked, this, [this] { Q_EMIT answered(Discard); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });

    setAccessibleName(heading);
    setAccessibleDescription(message_->text());
    save_->setFocus();
}

void UnsavedEditsDialog::takeKeyboard()
{
    activateWindow();
    save_->setFocus();
}

void UnsavedEditsDialog::finish()
{
    // Hidden, not closed: a close would ask reject() for an answer again.
    if (asked == this)
        asked = nullptr;
    hide();
    deleteLater();
}

void UnsavedEditsDialog::reject()
{
    // Escape, the window's close button, or Cancel; not while the edits are being stored.
    if (!save_->isEnabled())
        return;
    Q_EMIT answered(Cancel);
}

void UnsavedEditsDialog::setSaving(bool saving)
{
    for (QPushButton* button : {save_, discard_, cancel_})
        button->setEnabled(!saving);
    if (saving) {
        failure_->hide();
        message_->setText(french_ ? QStringLiteral("Enregistrement de tes modifications…")
                                  : QStringLiteral("Saving your edits…"));
    } else {
        takeKeyboard();
    }
}

void UnsavedEditsDialog::showFailure(const QString& why)
{
    const QString still =
        leaving_ == Leaving::Quit
            ? (french_ ? QStringLiteral("Tes modifications n’ont pas toutes été enregistrées : "
                                        "Zered reste ouvert.")
                       : QStringLiteral("Your edits were not all saved, so Zered is still open."))
            : (french_ ? QStringLiteral("Tes modifications n’ont pas toutes été enregistrées : "
                                        "tu restes connecté.")
                       : QStringLiteral("Your edits were not all saved, so you are still signed "
                                        "in."));
    message_->setText(french_ ? QStringLiteral("Enregistrer réessaie, Abandonner les perd.")
                              : QStringLiteral("Save tries again; Discard loses them."));
    failure_->setText(still + QLatin1Char(' ') + why);
    // Told once, as it appears, and again when another try fails otherwise.
    Accessibility::setOutcomeText(failure_, failure_->text());
    failure_->show();
    // Tall enough for every line of why: the wrapped lines are not cut.
    layout()->activate();
    resize(width(), qMax(height(), layout()->totalHeightForWidth(width())));
    setSaving(false);
}

QString UnsavedEditsDialog::failureText() const
{
    return failure_->isHidden() ? QString() : failure_->text();
}

UnsavedEditsDialog* UnsavedEditsDialog::current()
{
    return asked;
}

QCoro::Task<bool> UnsavedEditsDialog::confirmLeaving(QWidget* over, Leaving leaving,
                                                     UnsavedEdits& edits, bool french)
{
    if (asked) {
        asked->raise();
        asked->activateWindow();
        co_return false;
    }
    const QStringList titles = edits.titles();
    if (titles.isEmpty())
        co_return true;
    QPointer<UnsavedEditsDialog> dialog = new UnsavedEditsDialog(leaving, titles, french, over);
    dialog->setWindowModality(over ? Qt::WindowModal : Qt::ApplicationModal);
    asked = dialog;
    AnswerRelay relay;
    connect(dialog, &UnsavedEditsDialog::answered, &relay, &AnswerRelay::given);
    // Gone unanswered (its window went): nothing is left to go on with.
    connect(dialog, &QObject::destroyed, &relay, [&relay] { Q_EMIT relay.given(Cancel); });
    dialog->open();
    dialog->takeKeyboard();
    for (;;) {
        const int answer = co_await qCoro(&relay, &AnswerRelay::given);
        if (!dialog)
            co_return false;
        if (answer != Save) {
            dialog->finish();
            co_return answer == Discard;
        }
        dialog->setSaving(true);
        QCoro::Task<UnsavedEdits::Failure> storing = edits.storeAll();
        const UnsavedEdits::Failure failure = co_await std::move(storing);
        if (!dialog)
            co_return false;
        if (!failure) {
            dialog->finish();
            co_return true;
        }
        dialog->showFailure(*failure);
    }
}

} // namespace zered

#include "UnsavedEditsDialog.moc"
