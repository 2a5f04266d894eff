#pragma once

#include "model/DocumentReference.h"
#include "model/VaultDocument.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <chrono>
#include <optional>

namespace zered {

class ImagePicker;
class PromptTransport;
class ScreenGrabber;
class Settings;

// Who is signed in, as the prompt bar needs to know it.
class BarUserSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Nothing when nobody is signed in. Never throws.
    virtual QCoro::Task<std::optional<QUuid>> currentUserId() = 0;
    // Who is signed in at this very moment, from what is held in memory (nothing restored,
    // refreshed or asked for); nothing when nobody is. Always current when userChanged() is
    // emitted.
    virtual std::optional<QUuid> signedInUserNow() const = 0;

Q_SIGNALS:
    // A sign-in, a sign-out or a change of user.
    void userChanged();
};

// The user's Vault items for the "@" and "#" menus. Throws zered::Error.
class BarVaultSource
{
public:
    virtual ~BarVaultSource() = default;
    virtual QCoro::Task<QList<VaultDocument>> fetchDocuments(QUuid userId) = 0;
};

// Delivers a final prompt: clipboard, and a paste into the front window when allowed.
class BarPromptPaster
{
public:
    virtual ~BarPromptPaster() = default;
    virtual void copyAndPasteFromPanel(const QString& text) = 0;
    // Nothing more of the prompts delivered so far: a paste or a toast still to come does not.
    virtual void dropPending() {}
};

// The prompt history the bar records its final prompts in.
class BarHistorySink
{
public:
    virtual ~BarHistorySink() = default;
    virtual void add(const QString& originalIntent, const QString& generatedPrompt,
                     const std::optional<QString>& usedTemplateTitle,
                     const QList<DocumentReference>& documentsUsed) = 0;
};

// Everything the bar's model works with. The services must outlive the model and every request
// it started.
struct DesktopViewModelServices
{
    PromptTransport* transport = nullptr;
    Settings* settings = nullptr;
    BarUserSource* user = nullptr;
    BarVaultSource* vault = nullptr;
    BarPromptPaster* paster = nullptr;
    BarHistorySink* history = nullptr;
    ScreenGrabber* grabber = nullptr;
    ImagePicker* picker = nullptr;
    QUrl webhookUrl;
    std::chrono::milliseconds retryDelay{2000};

    // The process-wide services and AppConfig's prompt webhook URL.
    static DesktopViewModelServices live();
};

} // namespace zered
