#include "vault/VaultItemSaver.h"

#include "backend/VaultService.h"
#include "backend/VaultUploadProgressService.h"
#include "model/Error.h"
#include "platform/Log.h"
#include "platform/SignInTicket.h"

#include <QDateTime>

namespace zered {

VaultItemSaver::VaultItemSaver(VaultService& vault, VaultUploadProgressService& progress,
                               QObject* parent)
    : QObject(parent)
    , vault_(vault)
    , progress_(progress)
{}

VaultItemSaver& VaultItemSaver::shared()
{
    static auto* instance =
        new VaultItemSaver(VaultService::shared(), VaultUploadProgressService::shared());
    return *instance;
}

void VaultItemSaver::save(VaultItemDraft draft, QObject* receiver, SaveCallback onSave)
{
    progress_.begin(draft.title);
    setFailedDraft(std::nullopt);
    run(std::move(draft), QPointer<QObject>(receiver), std::move(onSave),
        progress_.userGeneration());
}

void VaultItemSaver::setFailedDraft(std::optional<VaultItemDraft> draft)
{
    if (!draft && !failedDraft_)
        return;
    failedDraft_ = std::move(draft);
    failedGeneration_ = progress_.userGeneration();
    Q_EMIT failedDraftChanged();
}

std::optional<VaultItemDraft> VaultItemSaver::failedDraft() const
{
    // Never offered to the next user.
    if (failedGeneration_ != progress_.userGeneration())
        return std::nullopt;
    return failedDraft_;
}

void VaultItemSaver::tryAgain()
{
    std::optional<VaultItemDraft> draft = failedDraft();
    if (!draft)
        return;
    retryDraft_ = std::move(draft);
    setFailedDraft(std::nullopt);
    Q_EMIT tryAgainAsked();
}

std::optional<VaultItemDraft> VaultItemSaver::takeRetryDraft(const QUuid& userId)
{
    std::optional<VaultItemDraft> draft;
    if (retryDraft_ && retryDraft_->userId == userId &&
        failedGeneration_ == progress_.userGeneration())
        draft = retryDraft_;
    retryDraft_.reset();
    return draft;
}

namespace {
VaultDocument document(const VaultItemDraft& draft, const QUuid& id,
                       const std::optional<VaultUploadResult>& uploaded)
{
    VaultDocument d;
    d.id = id;
    d.userId = draft.userId;
    d.title = draft.title;
    if (uploaded) {
        d.fileUrl = uploaded->fileUrl;
        d.filePath = uploaded->filePath;
        d.fileSizeKb = uploaded->fileSizeKb;
    }
    d.mimeType = draft.mimeType;
    d.category = draft.category;
    d.tags = draft.tags;
    d.source = uploaded ? QStringLiteral("file_upload") : QStringLiteral("manual");
    d.folderId = draft.folderId;
    d.createdAt = QDateTime::currentDateTimeUtc();
    d.updatedAt = QDateTime::currentDateTimeUtc();
    return d;
}
} // namespace

QCoro::Task<void> VaultItemSaver::run(VaultItemDraft draft, QPointer<QObject> receiver,
                                      SaveCallback onSave, quint64 userGeneration)
{
    const QUuid documentId = draft.documentId.value_or(nextId_.value_or(QUuid::createUuid()));
    nextId_.reset();
    // The user who saved has signed out since: what is left to do would go out under whoever is
    // signed in now.
    const SignInTicket asked = signInNow();
    const auto userLeft = [this, userGeneration, documentId, asked] {
        if (progress_.userGeneration() == userGeneration &&
            stillSignedIn(asked, QStringLiteral("AddVaultItemView"), QStringLiteral("A save")))
            return false;
        zlog(QStringLiteral("[AddVaultItemView] Save abandoned: the user signed out"));
        Q_EMIT finished(documentId, false);
        return true;
    };

    std::optional<VaultUploadResult> uploaded;
    if (draft.localFile) {
        QString failure;
        QString reason;
        try {
            uploaded = co_await vault_.uploadFile(*draft.localFile, draft.userId, documentId);
        } catch (const Error& error) {
            failure = error.description();
            if (error.code() == VaultService::fileTooLargeCode)
                reason = QStringLiteral("File too large (max 50 MB)");
        }
        if (userLeft())
            co_return;
        if (!uploaded) {
            zlog(QStringLiteral("[AddVaultItemView] File upload failed: ") + failure);
            progress_.setStep(VaultUploadStep::failed(QStringLiteral("Upload failed"), reason));
            progress_.scheduleAutoDismiss(5);
            draft.documentId.reset();
            setFailedDraft(draft);
            Q_EMIT finished(documentId, false);
            co_return;
        }
    }

    progress_.setStep(VaultUploadStep::processing());
    const VaultDocument stored = document(draft, documentId, uploaded);

    // The banner turns ready as soon as the row is in; the tree-index call that follows inside
    // the service may take its full 30 s and changes nothing for the user.
    bool inserted = false;
    std::function<void()> onInserted = [&inserted, this, stored, receiver, onSave, userGeneration] {
        inserted = true;
        if (progress_.userGeneration() != userGeneration)
            return;
        progress_.setStep(VaultUploadStep::ready());
        progress_.scheduleAutoDismiss(4);
        if (receiver && onSave)
            onSave(stored);
    };
    QString failure;
    bool unconfirmed = false;
    bool mayBeStored = false;
    try {
        co_await vault_.addDocument(stored, onInserted);
    } catch (const Error& error) {
        failure = error.description();
        unconfirmed = error.code() == VaultService::unconfirmedCode;
        mayBeStored = VaultService::mayHaveStored(error);
    }
    if (inserted) {
        Q_EMIT finished(documentId, true);
        co_return;
    }
    if (userLeft())
        co_return;

    if (unconfirmed) {
        // Whether the row is in could not be learnt: saying it failed invites a duplicate.
        zlog(QStringLiteral("[AddVaultItemView] Save not confirmed: ") + failure);
        progress_.setStep(VaultUploadStep::unconfirmed(
            QStringLiteral("Connection lost: it may have been added")));
    } else {
        zlog(QStringLiteral("[AddVaultItemView] Save failed: ") + failure);
        progress_.setStep(VaultUploadStep::failed(QStringLiteral("Processing failed")));
    }
    progress_.scheduleAutoDismiss(5);
    // Tried again, a document that may be stored keeps its id: read back, not stored twice.
    VaultItemDraft again = draft;
    again.documentId = mayBeStored ? std::optional<QUuid>(documentId) : std::nullopt;
    setFailedDraft(again);
    // Without its row the file would be invisible in the Vault and stay in the bucket for ever;
    // but a row that may be stored (or still be on its way) would point to nothing.
    if (uploaded && mayBeStored) {
        zlog(QStringLiteral("[AddVaultItemView] The uploaded file is kept: ") + uploaded->filePath);
    } else if (uploaded) {
        try {
            co_await vault_.removeFile(uploaded->filePath);
        } catch (const Error& error) {
            zlog(QStringLiteral("[AddVaultItemView] Could not remove the uploaded file: ") +
                 error.description());
        }
    }
    Q_EMIT finished(documentId, false);
}

} // namespace zered
