#pragma once

#include "mainwindow/AlertConfirmer.h"
#include "mainwindow/PageParts.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <functional>

class QAbstractButton;
class QLabel;

namespace zered {

class AccountSession;
class PermissionRequestService;
class PromptHistoryStore;
class ZeredStrings;

struct PromptHistoryItem;

// What the account page works with besides the sign-in model and the history; the process-wide
// ones where left empty.
struct AccountViewServices
{
    PermissionRequestService* permissions = nullptr;
    AlertConfirmer* confirmer = nullptr;
    std::function<QDateTime()> now;
};

// The account page: who is signed in, three usage figures from the prompt history, and the
// account actions (reset e-mail, sign-out, deletion), each confirmed or reported by an alert.
// Built anew each time it is shown; its state starts from the defaults then.
class AccountView : public PageScaffold
{
    Q_OBJECT
public:
    // Prompts of the calendar month of `now`, in local time.
    static int promptsThisMonth(const QList<PromptHistoryItem>& history, const QDateTime& now);
    // The first character of the e-mail, upper-cased (empty for an empty e-mail).
    static QString avatarInitial(const QString& email);

    AccountView(AccountSession& authViewModel, PromptHistoryStore& historyStore, ZeredStrings& L,
                std::function<void()> onBack, AccountViewServices services = {},
                QWidget* parent = nullptr);

    const QString& userEmail() const { return userEmail_; }
    bool showResetPasswordConfirm() const { return showResetPasswordConfirm_; }
    bool showResetSentAlert() const { return showResetSentAlert_; }
    bool showDeleteConfirm() const { return showDeleteConfirm_; }
    bool showDeleteError() const { return showDeleteError_; }

    QAbstractButton* backButton() const;
    QAbstractButton* changePasswordRow() const { return rows_.value(0); }
    QAbstractButton* signOutRow() const { return rows_.value(1); }
    QAbstractButton* deleteAccountRow() const { return rows_.value(2); }
    // What the profile card and the three stat cards show now.
    QString emailLine() const;
    QString avatarText() const;
    QStringList figures() const;
    QStringList captions() const;
    QStringList subCaptions() const;

    // The actions, as the page's buttons run them.
    QCoro::Task<void> loadUserEmail();
    QCoro::Task<void> sendResetLink();
    QCoro::Task<void> performSignOut();
    QCoro::Task<void> confirmDeleteAccount();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct StatCard
    {
        QLabel* figure = nullptr;
        QLabel* caption = nullptr;
        QLabel* subCaption = nullptr;
    };

    QWidget* buildProfileCard();
    QWidget* buildUsageRow();
    QWidget* buildAccountRows();
    void retranslate();
    void refreshFigures();
    void setUserEmail(const QString& email);
    void setShowResetPasswordConfirm(bool show);
    void setShowResetSentAlert(bool show);
    void setShowDeleteConfirm(bool show);
    void setShowDeleteError(bool show);
    // Shows the alert; any button clears `flag`, and the button at `actionIndex` runs `action`.
    void present(bool& flag, const Alert& alert, int actionIndex, std::function<void()> action);

    AccountSession& auth_;
    PromptHistoryStore& history_;
    ZeredStrings& L_;
    PermissionRequestService& permissions_;
    AlertConfirmer& confirmer_;
    std::function<QDateTime()> now_;

    QString userEmail_;
    bool showResetPasswordConfirm_ = false;
    bool showResetSentAlert_ = false;
    bool showDeleteConfirm_ = false;
    bool showDeleteError_ = false;
    bool emailRequested_ = false;

    PageHeader* header_;
    PageSection* usage_ = nullptr;
    PageSection* management_ = nullptr;
    QWidget* avatar_ = nullptr;
    QLabel* email_ = nullptr;
    QList<StatCard> stats_;
    QList<QAbstractButton*> rows_;
    QList<QPair<QLabel*, QLabel*>> rowTexts_;
};

} // namespace zered
