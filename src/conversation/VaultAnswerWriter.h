#pragma once

#include "model/InteractiveResponse.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace zered {

class VaultService;

// Saves a form's answers to its Vault document. Each change of a form asks for a write of the
// whole answer set; writes to one document go one at a time, and while one is under way only
// the newest answers wait, so the last change is the one stored and a slow reply never lets an
// older set land after a newer one. It lives apart from the form, so the writes a form asked for
// still complete after the form is gone. A failed write never stops the queue; once a document's
// writes are done, they tell whether the newest answers were stored, and if not why. Answers it
// could not store are kept while a form still shows them, named by their document's title, until
// a later set is stored, the form lets them go, or the user changes: quitting and signing out ask
// about them as about any edit not stored, and can have them sent again.
class VaultAnswerWriter : public QObject
{
    Q_OBJECT
public:
    using Write = std::function<QCoro::Task<void>(QUuid documentId, InteractiveResponse responses)>;

    explicit VaultAnswerWriter(Write write, QObject* parent = nullptr);
    // The one writer of a service, made on first use and living as long as the service: every
    // panel answering a document of that service queues behind the same writes.
    static VaultAnswerWriter& of(VaultService& vault);
    // The writer of VaultService::shared().
    static VaultAnswerWriter& shared();

    // `title` names the document where the answers are asked about before leaving.
    void save(const QUuid& documentId, const InteractiveResponse& responses,
              const QString& title = QString());
    // Whether a write to that document is under way or waiting.
    bool isBusy(const QUuid& documentId) const { return queues_.contains(documentId); }
    // The titles of the documents whose newest answers are not known to be stored: being
    // written, waiting, or kept after a write that failed.
    QStringList unsavedTitles() const;
    // While `settled` tells that the document's answers were not stored: a form still shows
    // them, so they are kept to send again.
    void keep(const QUuid& documentId);
    // The kept answers of the document are no longer shown anywhere: they are not kept.
    void release(const QUuid& documentId);
    // Sends the kept answers again and waits for every write under way: why the newest answers
    // of the first document not stored were not, or nothing once all are.
    QCoro::Task<std::optional<QString>> storeUnsaved();
    // Another user, or none, is signed in: the answers still waiting are the earlier user's and
    // are never sent under the next one's session. Each document whose newest answers were
    // dropped so tells, once its write under way has ended, that they were not stored.
    void forgetWaiting();
    static inline const QString signedOutFailure =
        QStringLiteral("You signed out before your answers were sent.");

Q_SIGNALS:
    // The document's writes are all done: `failure` says why the newest answers were not stored,
    // and is empty when they were (whatever became of the older ones).
    void settled(const QUuid& documentId, const std::optional<QString>& failure);

private:
    QCoro::Task<void> drain(QUuid documentId);

    struct Queue
    {
        std::optional<InteractiveResponse> next;
        // The newest answers were dropped by forgetWaiting().
        bool dropped = false;
        QString title;
    };
    struct Kept
    {
        InteractiveResponse responses;
        QString title;
    };
    Write write_;
    QHash<QUuid, Queue> queues_;
    // The newest answers of a document whose write failed, while their form still shows them.
    QHash<QUuid, Kept> kept_;
    // The answers not stored, while `settled` tells it.
    std::optional<std::pair<QUuid, Kept>> failing_;
};

} // namespace zered
