#pragma once

#include "model/InteractiveResponse.h"
#include "model/ListRead.h"
#include "model/VaultDocument.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

namespace zered {

class VaultService;

// The Vault tab's documents and load state. Every operation catches its own failure and leaves
// an English text in errorMessage; none throws. Operations may overlap: each applies its local
// change when its own request returns, to the list as it is then. A document's change answers
// its own failure text too (none once stored): errorMessage may be another's by then.
class VaultViewModel : public QObject
{
    Q_OBJECT
public:
    // With VaultService::shared().
    explicit VaultViewModel(QObject* parent = nullptr);
    explicit VaultViewModel(VaultService& vault, QObject* parent = nullptr);

    // Newest created first, templates included.
    const QList<VaultDocument>& items() const { return items_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    // Set when the read that brought the items stopped short of the list's end (they are then
    // its first ones); it changes with the items.
    const std::optional<ShortRead>& shortRead() const { return shortRead_; }

    QCoro::Task<void> load(QUuid userId);
    using Outcome = std::optional<QString>;
    // The document leaves the list once the backend has deleted it; the failure is answered
    // (the tab tells it where the user looks) and the document stays.
    QCoro::Task<Outcome> deleteDocument(VaultDocument document);
    QCoro::Task<Outcome> renameDocument(VaultDocument document, QString title);
    // The title and the text; the stored answers stay as they are.
    QCoro::Task<Outcome> saveDocument(VaultDocument document, QString title, QString content);
    QCoro::Task<Outcome> moveDocument(VaultDocument document, std::optional<QUuid> folderId);
    QCoro::Task<Outcome> updateTags(VaultDocument document, QStringList tags);
    // The list only: the tab stores the answers through its answer writer (and puts the stored
    // ones back when they were not).
    void applyResponses(const std::optional<InteractiveResponse>& responses,
                        const VaultDocument& document);

    // The texts of the log lines and failures, e.g. "kind: http, status: 500, code: 42501,
    // message: …" for the full description of an error.
    static QString description(const std::exception& error);
    static QString fullDescription(const std::exception& error);
    // The failure text of a form's answers not stored, from the writer's reason.
    static QString answersFailure(const QString& reason);

Q_SIGNALS:
    void itemsChanged();
    void isLoadingChanged();
    void errorMessageChanged();

private:
    // Runs `request`; on success changes the first item with the document's id, on failure sets
    // the failure text and answers it. The model may be gone when the request returns.
    QCoro::Task<Outcome> act(QUuid id, QString failurePrefix,
                             std::function<QCoro::Task<void>()> request,
                             std::function<void(VaultDocument&)> change);
    void setLoading(bool loading);
    void setErrorMessage(std::optional<QString> message);
    void changeItem(const QUuid& id, const std::function<void(VaultDocument&)>& change);

    VaultService& vault_;
    QList<VaultDocument> items_;
    bool isLoading_ = false;
    std::optional<QString> errorMessage_;
    std::optional<ShortRead> shortRead_;
    // Counts the loads begun: only the newest one's answer is shown.
    quint64 loads_ = 0;
};

} // namespace zered
