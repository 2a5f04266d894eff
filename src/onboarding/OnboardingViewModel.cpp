#include "onboarding/OnboardingViewModel.h"

#include "backend/SupabaseManager.h"
#include "backend/VaultService.h"
#include "model/Error.h"
#include "platform/AppConfig.h"
#include "platform/Log.h"
#include "platform/OnboardingFlag.h"
#include "platform/PdfChooser.h"
#include "platform/Settings.h"
#include "platform/SignInTicket.h"
#include "promptbar/GlobalShortcutManager.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QNetworkAccessManager>
#include <QPointer>
#include <algorithm>

namespace zered {

namespace {
const QString kVaultUploadError = QStringLiteral("[Onboarding] Vault upload error: ");

QString where()
{
    return QStringLiteral("Onboarding");
}
} // namespace

OnboardingServices OnboardingServices::live()
{
    // Process-wide, like the services beside them: a warm-up or an analysis may outlive the
    // onboarding that started it.
    static QNetworkAccessManager* network = new QNetworkAccessManager;
    static FileDialogPdfChooser chooser;
    SupabaseClient& client = SupabaseManager::shared().client();

    OnboardingServices services;
    services.settings = &Settings::shared();
    services.client = &client;
    services.vault = &VaultService::shared();
    services.chooser = &chooser;
    services.network = network;
    services.promptWebhookUrl = QUrl(AppConfig::current().promptWebhookUrl);
    services.analysisUrl = client.url(QStringLiteral("/functions/v1/analyze-document"));
    services.anonKey = client.anonKey();
    services.toggleCommand = GlobalShortcutManager::shared().toggleCommandToTeach();
    return services;
}

OnboardingViewModel::OnboardingViewModel(QObject* parent)
    : OnboardingViewModel(OnboardingServices::live(), parent)
{}

OnboardingViewModel::OnboardingViewModel(OnboardingServices services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
{}

OnboardingViewModel::~OnboardingViewModel() = default;

// ---- published fields written from outside ---------------------------------------------------

void OnboardingViewModel::setCalcPromptsPerDay(int value)
{
    if (calcPromptsPerDay_ == value)
        return;
    calcPromptsPerDay_ = value;
    Q_EMIT calcPromptsPerDayChanged();
}

void OnboardingViewModel::setCalcHourlyRate(int value)
{
    if (calcHourlyRate_ == value)
        return;
    calcHourlyRate_ = value;
    Q_EMIT calcHourlyRateChanged();
}

void OnboardingViewModel::setIsDragging(bool dragging)
{
    if (isDragging_ == dragging)
        return;
    isDragging_ = dragging;
    Q_EMIT isDraggingChanged();
}

void OnboardingViewModel::setElapsedSeconds(int seconds)
{
    if (elapsedSeconds_ == seconds)
        return;
    elapsedSeconds_ = seconds;
    Q_EMIT elapsedSecondsChanged();
}

void OnboardingViewModel::setShowNoDocumentWarning(bool shown)
{
    if (showNoDocumentWarning_ == shown)
        return;
    showNoDocumentWarning_ = shown;
    Q_EMIT showNoDocumentWarningChanged();
}

void OnboardingViewModel::setIsIngesting(bool ingesting)
{
    if (isIngesting_ == ingesting)
        return;
    isIngesting_ = ingesting;
    Q_EMIT isIngestingChanged();
}

void OnboardingViewModel::setStreamedText(const QString& text)
{
    if (streamedText_ == text)
        return;
    streamedText_ = text;
    Q_EMIT streamedTextChanged();
}

void OnboardingViewModel::setIsStreamingComplete(bool complete)
{
    if (isStreamingComplete_ == complete)
        return;
    isStreamingComplete_ = complete;
    Q_EMIT isStreamingCompleteChanged();
}

void OnboardingViewModel::setVaultPhase(VaultPhase phase)
{
    if (vaultPhase_ == phase)
        return;
    vaultPhase_ = phase;
    Q_EMIT vaultPhaseChanged();
}

// ---- steps ----------------------------------------------------------------------------------

void OnboardingViewModel::goTo(OnboardingStep target)
{
    // The page transition reads the direction when the step changes: it is set first.
    const int direction = toRaw(target) > toRaw(step_) ? 1 : -1;
    if (direction_ != direction) {
        direction_ = direction;
        Q_EMIT directionChanged();
    }
    if (step_ != target) {
        step_ = target;
        Q_EMIT stepChanged();
    }
    zlog(QStringLiteral("[Onboarding] onboarding_step_") + QString::number(toRaw(target)));
}

void OnboardingViewModel::advanceStep()
{
    if (const std::optional<OnboardingStep> next = nextStep(step_))
        goTo(*next);
}

void OnboardingViewModel::selectRole(UserRole role)
{
    userRole_ = role;
    Q_EMIT userRoleChanged();
    warmUpWebhook();
    advanceStep();
}

void OnboardingViewModel::selectBranch(UserBranch branch)
{
    branch_ = branch;
    Q_EMIT branchChanged();
    advanceStep();
}

void OnboardingViewModel::toggleTool(AITool tool)
{
    if (selectedTools_.contains(tool)) {
        selectedTools_.removeAll(tool);
    } else {
        selectedTools_.append(tool);
        std::sort(selectedTools_.begin(), selectedTools_.end());
    }
    Q_EMIT selectedToolsChanged();
}

void OnboardingViewModel::continueFromTools()
{
    if (!selectedTools_.isEmpty())
        advanceStep();
}

void OnboardingViewModel::togglePainPoint(const QString& id)
{
    if (!selectedPainPoints_.remove(id))
        selectedPainPoints_.insert(id);
    Q_EMIT selectedPainPointsChanged();
}

void OnboardingViewModel::selectReadyFileType(ReadyFileType type)
{
    readyFileType_ = type;
    Q_EMIT readyFileTypeChanged();
    if (type == ReadyFileType::Nothing)
        setShowNoDocumentWarning(true);
    else
        advanceStep();
}

void OnboardingViewModel::completeOnboarding()
{
    if (userId) {
        if (services_.settings)
            markOnboardingCompleted(*services_.settings, *userId);
        saveProfile(*userId);
    }
    zlog(QStringLiteral("[Onboarding] onboarding_completed"));
}

// ---- warm-up and profile ----------------------------------------------------------------------

void OnboardingViewModel::warmUpWebhook()
{
    if (services_.network)
        OnboardingRequests::warmUp(*services_.network, services_.promptWebhookUrl);
}

QCoro::Task<void> OnboardingViewModel::saveProfile(QUuid id)
{
    // Built from the answers now; the upsert and its retries need nothing of the model.
    ProfileUpsert record;
    record.id = id;
    record.userRole = userRole_;
    record.preferredTools = selectedTools_;
    record.branch = branch_;
    record.clientCount = clientCount_;
    record.builderType = builderType_;
    record.updatedAt = QDateTime::currentDateTimeUtc();
    if (!services_.client)
        return []() -> QCoro::Task<void> { co_return; }();
    return OnboardingRequests::saveProfile(*services_.client, std::move(record),
                                           services_.delays.profileRetries);
}

// ---- estimate -------------------------------------------------------------------------------

int OnboardingViewModel::defaultPromptsPerDay(std::optional<UserRole> role)
{
    if (!role)
        return 12;
    switch (*role) {
    case UserRole::Solopreneur:
        return 12;
    case UserRole::ContentCreator:
        return 15;
    case UserRole::Freelancer:
        return 10;
    case UserRole::VibeCoder:
        return 20;
    case UserRole::Ecommerce:
        return 12;
    case UserRole::Marketer:
        return 18;
    case UserRole::PowerUser:
        return 25;
    }
    return 12;
}

double OnboardingViewModel::hoursSavedPerWeek() const
{
    // 4 minutes per prompt, 5 days a week; below one prompt a day the role's usual volume.
    if (calcPromptsPerDay_ < 1)
        return defaultPromptsPerDay(userRole_) * 20 / 60.0;
    return ((double(calcPromptsPerDay_) * 4.0) * 5.0) / 60.0;
}

int OnboardingViewModel::monthlyGain() const
{
    // Whole minutes first: going through fractional hours loses a unit to rounding (13 prompts
    // at 105 an hour would give 1819 instead of 1820).
    const qint64 prompts =
        calcPromptsPerDay_ < 1 ? defaultPromptsPerDay(userRole_) : calcPromptsPerDay_;
    const qint64 minutesPerMonth = prompts * 20 * 4;
    return int(minutesPerMonth * calcHourlyRate_ / 60);
}

void OnboardingViewModel::applyRoleDefaults()
{
    if (calcPromptsPerDay_ == 0)
        setCalcPromptsPerDay(defaultPromptsPerDay(userRole_));
}

// ---- first document -------------------------------------------------------------------------

void OnboardingViewModel::handleDroppedFile(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return;
    const QUrl url = urls.first();
    // Only a file on this machine can be read and uploaded.
    if (!url.isLocalFile() ||
        OnboardingRequests::pathExtension(url.fileName()).toLower() != QLatin1String("pdf"))
        return;
    // Two ingestions would reveal into the same text at once.
    if (isIngesting_)
        return;
    droppedFileURL_ = url;
    Q_EMIT droppedFileURLChanged();
    droppedFileName_ = url.fileName();
    Q_EMIT droppedFileNameChanged();
    setIsDragging(false);
    ingestDroppedFile(url);
}

void OnboardingViewModel::pickPDF()
{
    if (!services_.chooser)
        return;
    QWidget* parent = qobject_cast<QApplication*>(QCoreApplication::instance())
                          ? QApplication::activeWindow()
                          : nullptr;
    // The dialog runs an event loop of its own, in which the onboarding may go (a sign-out).
    QPointer<OnboardingViewModel> self(this);
    const std::optional<QString> path = services_.chooser->choosePdf(parent);
    if (self && path)
        handleDroppedFile({QUrl::fromLocalFile(*path)});
}

void OnboardingViewModel::ingestDroppedFile(QUrl url)
{
    setIsIngesting(true);
    setStreamedText(QString());
    setIsStreamingComplete(false);
    runIngestion(std::move(url));
}

QCoro::Task<void> OnboardingViewModel::runIngestion(QUrl url)
{
    QPointer<OnboardingViewModel> self(this);
    const SignInTicket asked = signInNow();
    co_await uploadToVault(url);
    if (!self)
        co_return;
    const ExtractedContext context = co_await analyzeDocument(url);
    if (!self || !stillSignedIn(asked, where(), QStringLiteral("A document's analysis")))
        co_return;
    co_await streamContext(context);
}

QUuid OnboardingViewModel::newDocumentId() const
{
    return services_.newDocumentId ? services_.newDocumentId() : QUuid::createUuid();
}

QCoro::Task<void> OnboardingViewModel::uploadToVault(QUrl url)
{
    if (!userId || !services_.vault)
        co_return;
    QPointer<OnboardingViewModel> self(this);
    VaultService& vault = *services_.vault;
    const QUuid user = *userId;
    const QUuid documentId = newDocumentId();
    const SignInTicket asked = signInNow();
    setVaultPhase(VaultPhase::Saving);

    std::optional<VaultUploadResult> uploaded;
    QString failure;
    try {
        uploaded = co_await vault.uploadFile(url.toLocalFile(), user, documentId);
    } catch (const Error& error) {
        failure = error.description();
    }
    // The row would go in under the next user's session.
    if (!self || !stillSignedIn(asked, where(), QStringLiteral("A document's upload")))
        co_return;
    if (!uploaded) {
        zlog(kVaultUploadError + failure);
        setVaultPhase(VaultPhase::Failed);
        co_return;
    }

    VaultDocument document;
    document.id = documentId;
    document.userId = user;
    document.title = OnboardingRequests::documentTitle(url.fileName());
    document.fileUrl = uploaded->fileUrl;
    document.filePath = uploaded->filePath;
    document.mimeType = QStringLiteral("application/pdf");
    document.fileSizeKb = uploaded->fileSizeKb;
    document.category = VaultCategory::Document;
    document.tags = QStringList{QStringLiteral("onboarding")};
    document.source = QStringLiteral("onboarding_drag");
    document.createdAt = QDateTime::currentDateTimeUtc();
    document.updatedAt = QDateTime::currentDateTimeUtc();
    // The analysis does not wait for the row: the tree-index call after it can take 30 s.
    recordDocument(std::move(document));
}

QCoro::Task<void> OnboardingViewModel::recordDocument(VaultDocument document)
{
    QPointer<OnboardingViewModel> self(this);
    const SignInTicket asked = signInNow();
    VaultService& vault = *services_.vault;
    bool inserted = false;
    // Published as soon as the row is in, before the service's tree-index call.
    std::function<void()> onInserted = [self, document, &inserted] {
        inserted = true;
        if (!self)
            return;
        self->createdVaultDocument_ = document;
        Q_EMIT self->createdVaultDocumentChanged();
        self->setVaultPhase(VaultPhase::Saved);
    };
    QString failure;
    bool mayBeStored = false;
    bool unconfirmed = false;
    try {
        co_await vault.addDocument(document, onInserted);
    } catch (const Error& error) {
        failure = error.description();
        mayBeStored = VaultService::mayHaveStored(error);
        unconfirmed = error.code() == VaultService::unconfirmedCode;
    }
    if (inserted)
        co_return;
    zlog(kVaultUploadError + failure);
    // A file without its row is invisible in the Vault and would stay in the bucket for ever;
    // but a row whose insert lost its answer may be stored, and would then point to nothing.
    if (!mayBeStored && stillSignedIn(asked, where(), QStringLiteral("A refused document row"))) {
        try {
            co_await vault.removeFile(*document.filePath);
        } catch (const Error&) {
        }
    }
    // Not known either way: saying it failed would be as wrong as saying it is there.
    if (self)
        self->setVaultPhase(unconfirmed ? VaultPhase::Unconfirmed : VaultPhase::Failed);
}

QCoro::Task<ExtractedContext> OnboardingViewModel::analyzeDocument(QUrl url)
{
    if (!services_.network) {
        return [](ExtractedContext fallback) -> QCoro::Task<ExtractedContext> {
            co_return fallback;
        }(OnboardingRequests::fallbackContext(url.fileName()));
    }
    return OnboardingRequests::analyzeDocument(*services_.network, services_.analysisUrl,
                                               services_.anonKey, url.toLocalFile());
}

QCoro::Task<void> OnboardingViewModel::streamContext(ExtractedContext context)
{
    QPointer<OnboardingViewModel> self(this);
    const std::chrono::milliseconds wordPause = services_.delays.revealWord;
    const std::chrono::milliseconds linePause = services_.delays.revealLine;
    extractedContext_ = context;
    Q_EMIT extractedContextChanged();

    const QStringList lines = OnboardingRequests::revealLines(context);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Split at every single blank: two blanks in a row reveal an empty word between them.
        const QStringList words = lines[i].split(QLatin1Char(' '), Qt::KeepEmptyParts);
        for (qsizetype w = 0; w < words.size(); ++w) {
            co_await QCoro::sleepFor(wordPause);
            if (!self)
                co_return;
            QString text = self->streamedText_ + words[w];
            if (w + 1 < words.size())
                text += QLatin1Char(' ');
            self->setStreamedText(text);
        }
        if (i + 1 < lines.size()) {
            self->setStreamedText(self->streamedText_ + QLatin1Char('\n'));
            co_await QCoro::sleepFor(linePause);
            if (!self)
                co_return;
        }
    }
    self->setIsIngesting(false);
    self->setIsStreamingComplete(true);
}

} // namespace zered
