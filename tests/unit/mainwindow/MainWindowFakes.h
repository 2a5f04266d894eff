#pragma once

// Fakes for the main window's tests: a sign-in model that records its calls, alerts answered by
// the test, and the services the window hands to its pages, aimed at a recording backend.

#include "../../support/OpenedUrls.h"
#include "../../support/PermissionRequestFixture.h"

#include "backend/PromptHistoryStore.h"
#include "backend/SupabaseConversationService.h"
#include "backend/VaultService.h"
#include "conversation/ChatViewModel.h"
#include "conversation/ConversationStore.h"
#include "design/ZeredStrings.h"
#include "mainwindow/AccountSession.h"
#include "mainwindow/AlertConfirmer.h"
#include "mainwindow/ChatView.h"
#include "platform/Settings.h"
#include "platform/update/UpdateService.h"
#include "platform/update/UpdaterController.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

namespace zered::testsupport {

class FakeSession final : public AccountSession
{
public:
    std::optional<QString> email = QStringLiteral("ada@example.com");
    bool resetAnswer = true;
    bool deleteAnswer = true;
    std::optional<QString> deleteError;
    QStringList calls;
    QStringList resetAddresses;
    // Called at the start of signOut() and deleteAccount(), to look at the world at that moment.
    std::function<void(const QString& call)> onCall;
    // Who is signed in: a test changes it to play a sign-out, or another user's sign-in.
    SignInTicket ticket{QUuid::fromString(u"0f8fad5b-d9cb-469f-a165-70867728950e"), 1};

    QCoro::Task<std::optional<QString>> currentUserEmail() override
    {
        calls.append(QStringLiteral("currentUserEmail"));
        co_return email;
    }
    QCoro::Task<bool> resetPassword(QString address) override
    {
        calls.append(QStringLiteral("resetPassword"));
        resetAddresses.append(address);
        co_return resetAnswer;
    }
    QCoro::Task<void> signOut() override
    {
        record(QStringLiteral("signOut"));
        co_return;
    }
    QCoro::Task<bool> deleteAccount() override
    {
        record(QStringLiteral("deleteAccount"));
        errorMessage_ = deleteAnswer ? std::nullopt : deleteError;
        co_return deleteAnswer;
    }
    const std::optional<QString>& errorMessage() const override { return errorMessage_; }
    SignInTicket signInTicket() const override { return ticket; }

private:
    void record(const QString& call)
    {
        calls.append(call);
        if (onCall)
            onCall(call);
    }
    std::optional<QString> errorMessage_;
};

// Keeps the alerts on show until the test presses one of their buttons.
class FakeConfirmer final : public AlertConfirmer
{
public:
    struct Shown
    {
        Alert alert;
        Answer answered;
    };
    QList<Shown> shown;

    void present(QWidget*, const Alert& alert, Answer answered) override
    {
        shown.append({alert, std::move(answered)});
    }
    const Alert* last() const { return shown.isEmpty() ? nullptr : &shown.last().alert; }
    QStringList buttons() const
    {
        QStringList out;
        if (const Alert* a = last())
            for (const Alert::Button& b : a->buttons)
                out.append(b.text);
        return out;
    }
    // Presses the button of the newest alert; false when it has none of that text.
    bool press(const QString& text)
    {
        if (shown.isEmpty())
            return false;
        Shown alert = shown.takeLast();
        for (int i = 0; i < alert.alert.buttons.size(); ++i) {
            if (alert.alert.buttons[i].text == text) {
                alert.answered(i);
                return true;
            }
        }
        return false;
    }
};

// Counts what the updater would have told the user.
class SilentUpdateDriver final : public UpdateUserDriver
{
public:
    int told = 0;
    void showUpToDate(const QString&) override { ++told; }
    void showUpdateFound(const UpdateItem&, const QString&) override { ++told; }
    void showError(const QString&) override { ++told; }
};

// Everything a ChatView needs, on a recording backend and a scratch folder.
struct MainWindowWorld
{
    QTemporaryDir dir;
    PermissionRequestFixture permissions;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ZeredStrings> strings;
    std::unique_ptr<VaultService> vault;
    std::unique_ptr<PromptHistoryStore> history;
    std::unique_ptr<ConversationStore> store;
    std::unique_ptr<SupabaseConversationService> remote;
    std::unique_ptr<ChatViewModel> model;
    SilentUpdateDriver driver;
    std::unique_ptr<UpdaterController> controllerOwner;
    UpdaterController* controller = nullptr;
    std::unique_ptr<UpdateService> updates;
    FakeSession session;
    FakeConfirmer confirmer;
    // The rows the Vault holds, set before start().
    QJsonArray vaultDocuments;

    // `feedPath`: the update feed on the recording backend (none when empty).
    bool start(QString feedPath = {}, PromptHistoryStore::Clock clock = {})
    {
        if (!permissions.start())
            return false;
        SupabaseClient& client = *permissions.client;
        settings = std::make_unique<Settings>(
            std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat));
        settings->registerDefaults({{QLatin1String(SettingsKey::language), QStringLiteral("en")}});
        strings = std::make_unique<ZeredStrings>(*settings);
        vault = std::make_unique<VaultService>(
            client, permissions.backend.url().resolved(QUrl("/webhook/tree-index")));
        history = std::make_unique<PromptHistoryStore>(client, std::move(clock));
        store = std::make_unique<ConversationStore>(dir.filePath("conversations"));
        remote = std::make_unique<SupabaseConversationService>(client);
        model = std::make_unique<ChatViewModel>(*vault, *history, *store, *remote, *settings);
        auto controllerPtr = std::make_unique<UpdaterController>(
            *settings,
            feedPath.isEmpty() ? QUrl() : permissions.backend.url().resolved(QUrl(feedPath)),
            QStringLiteral("1.0"), driver);
        controller = controllerPtr.get();
        updates = std::make_unique<UpdateService>(std::move(controllerPtr));
        // The mention reloads that the handlers start find the Vault's documents (none unless
        // a test gives some).
        permissions.backend.script("GET", "/rest/v1/vault_documents", 200, vaultDocuments);
        return true;
    }

    // The tabs and add-item views are the shared placeholders unless a test makes its own.
    // Alt+Space holds unless a test says otherwise.
    ChatViewServices services(ChatViewPages pages = {})
    {
        ChatViewServices made{
            history.get(), strings.get(),  updates.get(), permissions.service.get(),
            vault.get(),   settings.get(), &confirmer,    std::move(pages)};
        made.toggleCommand = QString();
        return made;
    }
};

} // namespace zered::testsupport
