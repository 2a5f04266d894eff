#pragma once

#include "model/VaultCategory.h"
#include "model/VaultDocument.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace zered {

class VaultService;
class VaultUploadProgressService;

// What the add-to-Vault sheet hands over when the user saves: copies, read once.
struct VaultItemDraft
{
    QUuid userId;
    QString title;                    // as typed, not trimmed
    std::optional<QString> localFile; // a PDF or Word file; none for a note
    QString mimeType;
    VaultCategory category;
    QStringList tags;
    std::optional<QUuid> folderId;
    // Set when trying again a save whose outcome was not known: the same document, read back
    // before it is stored again.
    std::optional<QUuid> documentId;
};

// Stores what the sheet saved, after the sheet has closed: uploads the file, records the
// document and moves the shared upload state (the banner) through its steps. It outlives every
// sheet, so a save completes whatever happens to the view that started it.
class VaultItemSaver : public QObject
{
    Q_OBJECT
public:
    using SaveCallback = std::function<void(const VaultDocument&)>;

    VaultItemSaver(VaultService& vault, VaultUploadProgressService& progress,
                   QObject* parent = nullptr);
    static VaultItemSaver& shared();

    // Shows the banner at once, then works in the background. onSave runs once the document is
    // stored, and only while `receiver` still exists. Once the banner has forgotten the user
    // (another one, or none, is signed in), the save does nothing more: no request of the
    // earlier user goes out under the next one's session, and the banner hears nothing of it.
    void save(VaultItemDraft draft, QObject* receiver, SaveCallback onSave);

    // The last save that stored nothing, as it was typed, to try again; its documentId is kept
    // when the document may have been stored. None once another save begins or the user goes.
    std::optional<VaultItemDraft> failedDraft() const;
    // "Try again": the failed save goes to the next add sheet of its user, which opens filled in
    // with it (tryAgainAsked asks the host to open one).
    void tryAgain();
    std::optional<VaultItemDraft> takeRetryDraft(const QUuid& userId);

    // Tests: the next document id instead of a random one.
    void setNextDocumentId(const QUuid& id) { nextId_ = id; }

Q_SIGNALS:
    // The save has ended: stored (true) or not.
    void finished(const QUuid& documentId, bool stored);
    void failedDraftChanged();
    void tryAgainAsked();

private:
    QCoro::Task<void> run(VaultItemDraft draft, QPointer<QObject> receiver, SaveCallback onSave,
                          quint64 userGeneration);
    void setFailedDraft(std::optional<VaultItemDraft> draft);

    VaultService& vault_;
    VaultUploadProgressService& progress_;
    std::optional<QUuid> nextId_;
    std::optional<VaultItemDraft> failedDraft_;
    quint64 failedGeneration_ = 0;
    std::optional<VaultItemDraft> retryDraft_;
};

} // namespace zered
