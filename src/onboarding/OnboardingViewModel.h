#pragma once

// The onboarding's one model: the user's answers, the step on screen, the first document and
// its analysis, the guided prompt's time and the savings estimate. Pages redraw from its
// properties and move the flow only through its operations. Nothing is stored while the user
// goes through it: the completion flag and the profile row are written at the end.

#include "model/VaultDocument.h"
#include "onboarding/OnboardingRequests.h"
#include "onboarding/OnboardingRoleContent.h"
#include "onboarding/OnboardingVocabulary.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace zered {

class PdfChooser;
class Settings;
class SupabaseClient;
class VaultService;

// The pauses of the model's own pacing; tests shorten them.
struct OnboardingDelays
{
    std::chrono::milliseconds revealWord{50};  // before each revealed word
    std::chrono::milliseconds revealLine{100}; // after each line break of the reveal
    // Between the attempts of the profile upsert.
    QList<std::chrono::milliseconds> profileRetries{std::chrono::seconds(5),
                                                    std::chrono::seconds(30)};
};

// What the model works with. Everything must outlive the model and the requests it started.
struct OnboardingServices
{
    Settings* settings = nullptr;
    SupabaseClient* client = nullptr;         // the profile upsert, and who is signed in
    VaultService* vault = nullptr;            // the first document
    PdfChooser* chooser = nullptr;            // "Browse files"
    QNetworkAccessManager* network = nullptr; // warm-up and analysis requests
    QUrl promptWebhookUrl;
    QUrl analysisUrl; // <project>/functions/v1/analyze-document
    QString anonKey;
    std::function<QUuid()> newDocumentId; // random ids when empty
    OnboardingDelays delays;
    // Empty while Alt+Space reaches the bar. When the desktop kept it, the command that a
    // shortcut of the desktop runs instead: the pages teach that rather than a key that does
    // nothing.
    QString toggleCommand;

    // The process-wide services and the configured endpoints.
    static OnboardingServices live();
};

class OnboardingViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int direction READ direction NOTIFY directionChanged)
    Q_PROPERTY(int calcPromptsPerDay READ calcPromptsPerDay WRITE setCalcPromptsPerDay NOTIFY
                   calcPromptsPerDayChanged)
    Q_PROPERTY(
        int calcHourlyRate READ calcHourlyRate WRITE setCalcHourlyRate NOTIFY calcHourlyRateChanged)
    Q_PROPERTY(bool isDragging READ isDragging WRITE setIsDragging NOTIFY isDraggingChanged)
    Q_PROPERTY(QUrl droppedFileURL READ droppedFileURL NOTIFY droppedFileURLChanged)
    Q_PROPERTY(bool isIngesting READ isIngesting NOTIFY isIngestingChanged)
    Q_PROPERTY(QString streamedText READ streamedText NOTIFY streamedTextChanged)
    Q_PROPERTY(bool isStreamingComplete READ isStreamingComplete NOTIFY isStreamingCompleteChanged)
    Q_PROPERTY(
        int elapsedSeconds READ elapsedSeconds WRITE setElapsedSeconds NOTIFY elapsedSecondsChanged)
    Q_PROPERTY(bool showNoDocumentWarning READ showNoDocumentWarning WRITE setShowNoDocumentWarning
                   NOTIFY showNoDocumentWarningChanged)
public:
    // Where the first document stands in the Vault: Saved only once its row is in; Unconfirmed
    // when the answer to its insert was lost and its row could not be read back either.
    enum class VaultPhase { Idle, Saving, Saved, Failed, Unconfirmed };
    using PainPointOption = zered::PainPointOption;
    using ProfileUpsert = zered::ProfileUpsert;
    using ContextJSON = zered::ContextJSON;

    explicit OnboardingViewModel(QObject* parent = nullptr);
    explicit OnboardingViewModel(OnboardingServices services, QObject* parent = nullptr);
    ~OnboardingViewModel() override;

    // Published state.
    OnboardingStep step() const { return step_; }
    int direction() const { return direction_; }
    const std::optional<UserRole>& userRole() const { return userRole_; }
    const std::optional<UserBranch>& branch() const { return branch_; }
    // In AITool order.
    const QList<AITool>& selectedTools() const { return selectedTools_; }
    bool isToolSelected(AITool tool) const { return selectedTools_.contains(tool); }
    const std::optional<ClientCount>& clientCount() const { return clientCount_; }
    const std::optional<BuilderType>& builderType() const { return builderType_; }
    const std::optional<ReadyFileType>& readyFileType() const { return readyFileType_; }
    const QSet<QString>& selectedPainPoints() const { return selectedPainPoints_; }
    int calcPromptsPerDay() const { return calcPromptsPerDay_; }
    void setCalcPromptsPerDay(int value);
    int calcHourlyRate() const { return calcHourlyRate_; }
    void setCalcHourlyRate(int value);
    bool isDragging() const { return isDragging_; }
    void setIsDragging(bool dragging);
    const QUrl& droppedFileURL() const { return droppedFileURL_; }
    const std::optional<QString>& droppedFileName() const { return droppedFileName_; }
    bool isIngesting() const { return isIngesting_; }
    const ExtractedContext& extractedContext() const { return extractedContext_; }
    const QString& streamedText() const { return streamedText_; }
    bool isStreamingComplete() const { return isStreamingComplete_; }
    int elapsedSeconds() const { return elapsedSeconds_; }
    void setElapsedSeconds(int seconds);
    bool showNoDocumentWarning() const { return showNoDocumentWarning_; }
    void setShowNoDocumentWarning(bool shown);
    const std::optional<VaultDocument>& createdVaultDocument() const
    {
        return createdVaultDocument_;
    }
    VaultPhase vaultPhase() const { return vaultPhase_; }
    // What summons the bar when Alt+Space does not (OnboardingServices::toggleCommand).
    const QString& toggleCommand() const { return services_.toggleCommand; }

    // Not published: set by the screen when it is first shown.
    std::optional<QUuid> userId;

    // Steps. Every move goes through goTo(): direction first, then the step, then the log line.
    void goTo(OnboardingStep target);
    void advanceStep();
    void selectRole(UserRole role);
    void selectBranch(UserBranch branch);
    void toggleTool(AITool tool);
    void continueFromTools();
    void togglePainPoint(const QString& id);
    void selectReadyFileType(ReadyFileType type);
    // Stores the flag and starts the profile upsert (for a known user), then logs.
    void completeOnboarding();

    // Outgoing messages. Neither keeps the model alive nor reports back to it.
    void warmUpWebhook();
    QCoro::Task<void> saveProfile(QUuid userId);

    // The first document. Only the first URL of a list is considered, and only a local file
    // whose extension is "pdf" in any case is taken.
    void handleDroppedFile(const QList<QUrl>& urls);
    void pickPDF();
    QCoro::Task<void> uploadToVault(QUrl url);
    QCoro::Task<ExtractedContext> analyzeDocument(QUrl url);
    QCoro::Task<void> streamContext(ExtractedContext context);

    // The savings estimate.
    double hoursSavedPerWeek() const;
    int monthlyGain() const;
    void applyRoleDefaults();
    static int defaultPromptsPerDay(std::optional<UserRole> role);

    // What the pages show for a role.
    static BranchQuestion branchQuestion(UserRole role)
    {
        return RoleContent::branchQuestion(role);
    }
    static QList<AITool> tools(std::optional<UserRole> role) { return RoleContent::tools(role); }
    QList<PainPointOption> painPointOptions() const
    {
        return RoleContent::painPointOptions(userRole_);
    }
    static QList<DocumentOption> documentOptions(UserRole role)
    {
        return RoleContent::documentOptions(role);
    }

Q_SIGNALS:
    void stepChanged();
    void directionChanged();
    void userRoleChanged();
    void branchChanged();
    void selectedToolsChanged();
    void readyFileTypeChanged();
    void selectedPainPointsChanged();
    void calcPromptsPerDayChanged();
    void calcHourlyRateChanged();
    void isDraggingChanged();
    void droppedFileURLChanged();
    void droppedFileNameChanged();
    void isIngestingChanged();
    void extractedContextChanged();
    void streamedTextChanged();
    void isStreamingCompleteChanged();
    void elapsedSecondsChanged();
    void showNoDocumentWarningChanged();
    void createdVaultDocumentChanged();
    void vaultPhaseChanged();

private:
    void ingestDroppedFile(QUrl url);
    QCoro::Task<void> runIngestion(QUrl url);
    QCoro::Task<void> recordDocument(VaultDocument document);
    void setIsIngesting(bool ingesting);
    void setStreamedText(const QString& text);
    void setIsStreamingComplete(bool complete);
    void setVaultPhase(VaultPhase phase);
    QUuid newDocumentId() const;

    OnboardingServices services_;

    OnboardingStep step_ = OnboardingStep::Welcome;
    int direction_ = 1;
    std::optional<UserRole> userRole_;
    std::optional<UserBranch> branch_;
    QList<AITool> selectedTools_;
    std::optional<ClientCount> clientCount_;
    std::optional<BuilderType> builderType_;
    std::optional<ReadyFileType> readyFileType_;
    QSet<QString> selectedPainPoints_;
    int calcPromptsPerDay_ = 0;
    int calcHourlyRate_ = 50;
    bool isDragging_ = false;
    QUrl droppedFileURL_;
    std::optional<QString> droppedFileName_;
    bool isIngesting_ = false;
    ExtractedContext extractedContext_;
    QString streamedText_;
    bool isStreamingComplete_ = false;
    int elapsedSeconds_ = 0;
    bool showNoDocumentWarning_ = false;
    std::optional<VaultDocument> createdVaultDocument_;
    VaultPhase vaultPhase_ = VaultPhase::Idle;
};

} // namespace zered
