#include "promptbar/DesktopViewModelServices.h"

#include "backend/PromptHistoryStore.h"
#include "backend/SupabaseManager.h"
#include "backend/VaultService.h"
#include "platform/AppConfig.h"
#include "platform/ImagePicker.h"
#include "platform/ScreenGrabber.h"
#include "platform/Settings.h"
#include "platform/net/HttpClient.h"
#include "promptbar/AutoPasteService.h"
#include "promptbar/PromptTransport.h"
#include "promptbar/WindowManager.h"

namespace zered {

namespace {

// Without a configured backend (a bare view test, say) nobody can be signed in, and the backend
// client, which refuses to start unconfigured, is never touched.
class SignedInUser final : public BarUserSource
{
public:
    SignedInUser()
    {
        if (AppConfig::current().hasBackend()) {
            connect(&SupabaseManager::shared().client().auth(), &AuthClient::sessionChanged, this,
                    &BarUserSource::userChanged);
        }
    }
    QCoro::Task<std::optional<QUuid>> currentUserId() override
    {
        if (!AppConfig::current().hasBackend())
            co_return std::nullopt;
        co_return co_await SupabaseManager::shared().currentUserId();
    }
    std::optional<QUuid> signedInUserNow() const override
    {
        if (!AppConfig::current().hasBackend())
            return std::nullopt;
        const std::optional<Session>& session =
            SupabaseManager::shared().client().auth().currentSession();
        if (!session)
            return std::nullopt;
        return session->user.id;
    }
};

class SharedVault final : public BarVaultSource
{
public:
    QCoro::Task<QList<VaultDocument>> fetchDocuments(QUuid userId) override
    {
        co_return co_await VaultService::shared().fetchDocuments(userId);
    }
};

class SharedPaster final : public BarPromptPaster
{
public:
    void copyAndPasteFromPanel(const QString& text) override
    {
        AutoPasteService::shared().copyAndPasteFromPanel(text);
    }
    void dropPending() override { AutoPasteService::shared().dropPending(); }
};

class SharedHistory final : public BarHistorySink
{
public:
    void add(const QString& originalIntent, const QString& generatedPrompt,
             const std::optional<QString>& usedTemplateTitle,
             const QList<DocumentReference>& documentsUsed) override
    {
        // Without a backend there is no history to keep, and the store's client would stop the
        // program for the missing configuration after the prompt was already delivered.
        if (!AppConfig::current().hasBackend())
            return;
        PromptHistoryStore::shared().add(originalIntent, generatedPrompt, usedTemplateTitle,
                                         documentsUsed);
    }
};

} // namespace

DesktopViewModelServices DesktopViewModelServices::live()
{
    // Process-wide, like the services behind them: requests may outlive the model that sent them.
    static NetworkPromptTransport* transport = new NetworkPromptTransport(HttpClient::shared());
    static SignedInUser* user = new SignedInUser;
    static SharedVault vault;
    static SharedPaster paster;
    static SharedHistory history;
    // Only the floating bar leaves the picture.
    static QtScreenGrabber grabber([] { return WindowManager::shared().stepPanelAside(); });
    static FileDialogImagePicker picker;

    DesktopViewModelServices services;
    services.transport = transport;
    services.settings = &Settings::shared();
    services.user = user;
    services.vault = &vault;
    services.paster = &paster;
    services.history = &history;
    services.grabber = &grabber;
    services.picker = &picker;
    services.webhookUrl = QUrl(AppConfig::current().promptWebhookUrl);
    return services;
}

} // namespace zered
