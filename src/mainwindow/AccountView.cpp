#include "mainwindow/AccountView.h"

#include "backend/PermissionRequestService.h"
#include "backend/PromptHistoryStore.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Labels.h"
#include "design/PaintedButton.h"
#include "design/RoundedBox.h"
#include "design/Shadow.h"
#include "design/Symbols.h"
#include "design/ZeredStrings.h"
#include "mainwindow/AccountSession.h"
#include "model/UnicodeText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace zered {

namespace {

using PageParts::choose;

QString where()
{
    return QStringLiteral("AccountView");
}

const Shadow& cardShadow()
{
    static const Shadow shadow{Color::withOpacity(Qt::black, 0.04), 12, QPointF(0, 4)};
    return shadow;
}

// The avatar: the brand gradient in a 52-point circle with the initial on it.
class Avatar : public QWidget
{
public:
    explicit Avatar(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(52, 52);
    }
    const QString& initial() const { return initial_; }
    void setInitial(const QString& initial)
    {
        initial_ = initial;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect());
        QPainterPath circle;
        circle.addEllipse(r);
        p.fillPath(circle, LinearGradient::zeredBrandDiagonal().toGradient(r));
        p.setFont(Fonts::display(22, QFont::Black));
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, initial_);
    }

private:
    QString initial_;
};

// The tile of an account row: the tint under the row's symbol.
class IconTile : public QWidget
{
public:
    IconTile(const QString& symbol, const QColor& tint, const QColor& symbolColor, QWidget* parent)
        : QWidget(parent)
        , symbol_(symbol)
        , symbolColor_(symbolColor)
    {
        setFixedSize(36, 36);
        tint_ = tint == Color::zeredAccent() ? tint : Color::withOpacity(tint, 0.12);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(Glass::roundedRect(QRectF(rect()), 10), tint_);
        const QPixmap glyph = Symbols::glyph(symbol_, symbolColor_, 14, Symbols::Weight::semibold,
                                             devicePixelRatioF());
        const QSizeF size = QSizeF(glyph.size()) / glyph.devicePixelRatio();
        p.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), glyph);
    }

private:
    QString symbol_;
    QColor symbolColor_;
    QColor tint_;
};

// A row of the account management block: the whole white card is the button.
class AccountRow : public PaintedButton, public ShadowCaster
{
public:
    explicit AccountRow(QWidget* parent)
        : PaintedButton(parent)
    {
        setFocusPolicy(Qt::TabFocus);
        setPainter([](QPainter& p, const QRectF& r, bool, bool) {
            const QPainterPath shape = Glass::roundedRect(r, 16);
            p.fillPath(shape, Qt::white);
            Glass::paintInnerBorder(p, shape, Color::zeredLightGray(), 1);
        });
    }
    QPainterPath shadowShape() const override { return Glass::roundedRect(QRectF(rect()), 16); }
    Shadow castShadow() const override
    {
        return Shadow{Color::withOpacity(Qt::black, 0.03), 8, QPointF(0, 2)};
    }
};

struct RowEntry
{
    const char* symbol;
    const QColor& tint;
    const QColor& symbolColor;
};

struct RowTexts
{
    const char* title;
    const char* titleFr;
    const char* subtitle;
    const char* subtitleFr;
};

const RowTexts kRowTexts[] = {
    {"Change password", "Changer le mot de passe", "We\u2019ll send a reset link to your email",
     "On t\u2019enverra un lien de réinitialisation par email"},
    {"Sign out", "Se déconnecter", "You can sign back in anytime",
     "Tu peux te reconnecter à tout moment"},
    {"Delete account", "Supprimer le compte", "Permanently delete your account and all data",
     "Supprimer définitivement ton compte et toutes tes données"},
};

} // namespace

int AccountView::promptsThisMonth(const QList<PromptHistoryItem>& history, const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    int count = 0;
    for (const PromptHistoryItem& item : history) {
        const QDate day = item.timestamp.toLocalTime().date();
        if (day.year() == today.year() && day.month() == today.month())
            ++count;
    }
    return count;
}

QString AccountView::avatarInitial(const QString& email)
{
    return unicode::leftCharacters(email, 1).toUpper();
}

AccountView::AccountView(AccountSession& authViewModel, PromptHistoryStore& historyStore,
                         ZeredStrings& L, std::function<void()> onBack,
                         AccountViewServices services, QWidget* parent)
    : PageScaffold(parent)
    , auth_(authViewModel)
    , history_(historyStore)
    , L_(L)
    , permissions_(services.permissions ? *services.permissions
                                        : PermissionRequestService::shared())
    , confirmer_(services.confirmer ? *services.confirmer : AlertConfirmer::messageBoxes())
    , now_(services.now ? std::move(services.now) : [] { return QDateTime::currentDateTime(); })
    , header_(new PageHeader(std::move(onBack), column()))
{
    setObjectName(QStringLiteral("accountPage"));
    usage_ = new PageSection(buildUsageRow(), 16, column());
    management_ = new PageSection(buildAccountRows(), 16, column());
    QVBoxLayout* layout = columnLayout();
    layout->addWidget(header_);
    layout->addWidget(buildProfileCard());
    layout->addWidget(usage_);
    layout->addWidget(management_);
    layout->addStretch(1);

    connect(&L_, &ZeredStrings::languageChanged, this, &AccountView::retranslate);
    connect(&history_, &PromptHistoryStore::historyChanged, this, &AccountView::refreshFigures);
    retranslate();
}

QWidget* AccountView::buildProfileCard()
{
    RoundedBox* card = PageParts::card(20, cardShadow(), column());
    card->setObjectName(QStringLiteral("profileCard"));
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    avatar_ = new Avatar(card);
    layout->addWidget(avatar_);
    email_ = Labels::text(QString(), Fonts::instrumentSans(14, QFont::DemiBold), Color::charcoal(),
                          card);
    email_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(email_, 1);
    return card;
}

QWidget* AccountView::buildUsageRow()
{
    auto* row = new QWidget(column());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    const struct
    {
        const char* symbol;
        const QColor& accent;
        bool subCaption;
    } cards[] = {{"sparkles", Color::zeredAccent(), false},
                 {"text.word.spacing", Color::zeredAccentPink(), true},
                 {"flame.fill", Color::zeredPeach(), true}};
    for (const auto& c : cards) {
        RoundedBox* card = PageParts::card(16, cardShadow(), row);
        // At least 120 tall, taller when the content needs it.
        auto* frame = new QHBoxLayout(card);
        frame->setContentsMargins(0, 0, 0, 0);
        frame->setSpacing(0);
        frame->addSpacerItem(new QSpacerItem(0, 120, QSizePolicy::Fixed, QSizePolicy::Fixed));
        auto* content = new QVBoxLayout;
        frame->addLayout(content, 1);
        content->setContentsMargins(20, 20, 20, 20);
        content->setSpacing(18);
        content->addWidget(Labels::symbol(QString::fromUtf8(c.symbol), c.accent, 16,
                                          Symbols::Weight::semibold, card,
                                          {.pixelRatio = 0, .columnWidth = 0}),
                           0, Qt::AlignLeft);

        StatCard stat;
        auto* figures = new QVBoxLayout;
        figures->setSpacing(4);
        stat.figure = Labels::text(QString(), Fonts::display(28, QFont::Black, -0.6),
                                   Color::zeredTextPrimary(), card);
        figures->addWidget(stat.figure);
        auto* captionRow = new QHBoxLayout;
        captionRow->setSpacing(6);
        auto* dot = new QWidget(card);
        dot->setFixedSize(6, 6);
        dot->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 3px;").arg(c.accent.name()));
        captionRow->addWidget(dot, 0, Qt::AlignVCenter);
        stat.caption = Labels::text(QString(), Fonts::instrumentSans(12, QFont::Medium),
                                    Color::zeredTextSecondary(), card);
        captionRow->addWidget(stat.caption, 1);
        figures->addLayout(captionRow);
        content->addLayout(figures);
        if (c.subCaption) {
            stat.subCaption = Labels::text(QString(), Fonts::instrumentSans(10, QFont::Medium),
                                           Color::zeredGray(), card);
            content->addWidget(stat.subCaption);
        }
        content->addStretch(1);
        layout->addWidget(card, 1);
        stats_.append(stat);
    }
    return row;
}

QWidget* AccountView::buildAccountRows()
{
    auto* block = new QWidget(column());
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const RowEntry entries[] = {
        {"key.fill", Color::zeredAccent(), Color::zeredTextPrimary()},
        {"rectangle.portrait.and.arrow.right", Color::zeredGray(), Color::zeredTextSecondary()},
        {"trash.fill", Color::zeredAccentPink(), Color::zeredAccentPink()},
    };
    for (const RowEntry& entry : entries) {
        auto* row = new AccountRow(block);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(16, 16, 16, 16);
        rowLayout->setSpacing(14);
        rowLayout->addWidget(
            new IconTile(QString::fromUtf8(entry.symbol), entry.tint, entry.symbolColor, row));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* title = Labels::text(QString(), Fonts::instrumentSans(14, QFont::DemiBold),
                                     Color::charcoal(), row);
        QLabel* subtitle = Labels::text(QString(), Fonts::instrumentSans(11, QFont::Medium),
                                        Color::zeredTextSecondary(), row);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        rowLayout->addLayout(texts, 1);
        rowLayout->addWidget(Labels::symbol(
            QStringLiteral("chevron.right"), Color::hex(QStringLiteral("#C7C7CC")), 11,
            Symbols::Weight::semibold, row, {.pixelRatio = 0, .columnWidth = 0}));
        layout->addWidget(row);
        rows_.append(row);
        rowTexts_.append(qMakePair(title, subtitle));
    }
    connect(rows_[0], &QAbstractButton::clicked, this,
            [this] { setShowResetPasswordConfirm(true); });
    connect(rows_[1], &QAbstractButton::clicked, this, [this] { performSignOut(); });
    connect(rows_[2], &QAbstractButton::clicked, this, [this] { setShowDeleteConfirm(true); });
    return block;
}

void AccountView::retranslate()
{
    const bool fr = L_.isFrench();
    header_->setTexts(choose(fr, "ACCOUNT", "COMPTE"), choose(fr, "Your profile", "Ton profil"),
                      choose(fr, "Back", "Retour"));
    usage_->setCaption(choose(fr, "Usage this month", "Utilisation ce mois").toUpper());
    management_->setCaption(choose(fr, "Account management", "Gestion du compte").toUpper());
    stats_[0].caption->setText(choose(fr, "Prompts used", "Prompts utilisés"));
    stats_[1].caption->setText(choose(fr, "Words generated", "Mots générés"));
    stats_[1].subCaption->setText(choose(fr, "all time", "depuis le début"));
    stats_[2].caption->setText(choose(fr, "Day streak", "Jours d'affilée"));
    for (int i = 0; i < rows_.size(); ++i) {
        const RowTexts& t = kRowTexts[i];
        rowTexts_[i].first->setText(choose(fr, t.title, t.titleFr));
        rowTexts_[i].second->setText(choose(fr, t.subtitle, t.subtitleFr));
        rows_[i]->setAccessibleName(rowTexts_[i].first->text());
    }
    setUserEmail(userEmail_);
    refreshFigures();
}

void AccountView::refreshFigures()
{
    const bool fr = L_.isFrench();
    const int streak = history_.currentStreak();
    stats_[0].figure->setText(QString::number(promptsThisMonth(history_.history(), now_())));
    stats_[1].figure->setText(QString::number(history_.totalWords()));
    stats_[2].figure->setText(QString::number(streak));
    stats_[2].subCaption->setText(streak == 0
                                      ? choose(fr, "no active streak", "aucun streak actif")
                                      : choose(fr, "consecutive days", "jours consécutifs"));
}

void AccountView::setUserEmail(const QString& email)
{
    userEmail_ = email;
    email_->setText(email.isEmpty() ? choose(L_.isFrench(), "Loading…", "Chargement…") : email);
    static_cast<Avatar*>(avatar_)->setInitial(avatarInitial(email));
}

void AccountView::showEvent(QShowEvent* event)
{
    PageScaffold::showEvent(event);
    if (!emailRequested_) {
        emailRequested_ = true;
        loadUserEmail();
    }
}

QCoro::Task<void> AccountView::loadUserEmail()
{
    QPointer<AccountView> self(this);
    AccountSession& auth = auth_;
    const SignInTicket asked = auth.signInTicket();
    const std::optional<QString> email = co_await auth.currentUserEmail();
    if (self && email && auth.holds(asked, where(), QStringLiteral("The e-mail")))
        self->setUserEmail(*email);
}

QCoro::Task<void> AccountView::sendResetLink()
{
    QPointer<AccountView> self(this);
    AccountSession& auth = auth_;
    const SignInTicket asked = auth.signInTicket();
    const bool sent = co_await auth.resetPassword(userEmail_);
    if (self && sent && auth.holds(asked, where(), QStringLiteral("The reset e-mail's answer")))
        self->setShowResetSentAlert(true);
}

QCoro::Task<void> AccountView::performSignOut()
{
    co_await signOutAskingFirst(this, L_.isFrench(), auth_, permissions_);
}

QCoro::Task<void> AccountView::confirmDeleteAccount()
{
    QPointer<AccountView> self(this);
    AccountSession& auth = auth_;
    PermissionRequestService& permissions = permissions_;
    const SignInTicket asked = auth.signInTicket();
    // As at sign-out, the user's secure-data requests stop first, without waiting for the
    // channel's leave; a deletion that fails leaves the user signed in, so their requests are
    // followed again.
    const std::optional<QUuid> listened = permissions.userId();
    permissions.stopListening();
    const bool deleted = co_await auth.deleteAccount();
    // Refused after the user left: neither the error nor the listener is theirs to bring back
    // on whoever is here now.
    if (deleted || !auth.holds(asked, where(), QStringLiteral("An account deletion's refusal")))
        co_return;
    if (self)
        self->setShowDeleteError(true);
    if (listened)
        co_await permissions.startListening(*listened);
}

void AccountView::present(bool& flag, const Alert& alert, int actionIndex,
                          std::function<void()> action)
{
    flag = true;
    QPointer<AccountView> self(this);
    confirmer_.present(this, alert, [self, &flag, actionIndex, action](int pressed) {
        if (!self)
            return;
        flag = false;
        if (pressed == actionIndex && action)
            action();
    });
}

void AccountView::setShowResetPasswordConfirm(bool show)
{
    if (!show || showResetPasswordConfirm_)
        return;
    const bool fr = L_.isFrench();
    present(showResetPasswordConfirm_,
            Alert{choose(fr, "Reset password", "Réinitialiser le mot de passe"),
                  L_.resetLinkText(userEmail_),
                  {{choose(fr, "Cancel", "Annuler"), Alert::Role::cancel},
                   {choose(fr, "Send link", "Envoyer le lien"), Alert::Role::normal}}},
            1, [this] { sendResetLink(); });
}

void AccountView::setShowResetSentAlert(bool show)
{
    if (!show || showResetSentAlert_)
        return;
    const bool fr = L_.isFrench();
    present(showResetSentAlert_,
            Alert{choose(fr, "Email sent", "Email envoyé"),
                  choose(fr, "Check your inbox for the reset link.",
                         "Vérifie ta boîte de réception pour le lien."),
                  {{QStringLiteral("OK"), Alert::Role::cancel}}},
            -1, {});
}

void AccountView::setShowDeleteConfirm(bool show)
{
    if (!show || showDeleteConfirm_)
        return;
    const bool fr = L_.isFrench();
    present(
        showDeleteConfirm_,
        Alert{choose(fr, "Delete account", "Supprimer le compte"),
              choose(fr, "This action is irreversible. All your data will be permanently deleted.",
                     "Cette action est irréversible. Toutes tes données seront définitivement "
                     "supprimées."),
              {{choose(fr, "Cancel", "Annuler"), Alert::Role::cancel},
               {choose(fr, "Delete", "Supprimer"), Alert::Role::destructive}}},
        1, [this] { confirmDeleteAccount(); });
}

void AccountView::setShowDeleteError(bool show)
{
    if (!show || showDeleteError_)
        return;
    present(showDeleteError_,
            Alert{choose(L_.isFrench(), "Error", "Erreur"),
                  auth_.errorMessage().value_or(QString()),
                  {{QStringLiteral("OK"), Alert::Role::cancel}}},
            -1, {});
}

QAbstractButton* AccountView::backButton() const
{
    return header_->backButton();
}

QString AccountView::emailLine() const
{
    return email_->text();
}

QString AccountView::avatarText() const
{
    return static_cast<Avatar*>(avatar_)->initial();
}

QStringList AccountView::figures() const
{
    QStringList out;
    for (const StatCard& s : stats_)
        out.append(s.figure->text());
    return out;
}

QStringList AccountView::captions() const
{
    QStringList out;
    for (const StatCard& s : stats_)
        out.append(s.caption->text());
    return out;
}

QStringList AccountView::subCaptions() const
{
    QStringList out;
    for (const StatCard& s : stats_)
        out.append(s.subCaption ? s.subCaption->text() : QString());
    return out;
}

} // namespace zered
