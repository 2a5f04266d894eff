#include "vault/VaultViewModel.h"

#include "backend/VaultService.h"
#include "model/Error.h"
#include "platform/Log.h"

#include <QPointer>

namespace zered {

namespace {

QString kindName(Error::Kind kind)
{
    switch (kind) {
    case Error::Kind::Network:
        return QStringLiteral("network");
    case Error::Kind::Timeout:
        return QStringLiteral("timeout");
    case Error::Kind::Http:
        return QStringLiteral("http");
    case Error::Kind::Decoding:
        return QStringLiteral("decoding");
    case Error::Kind::Auth:
        return QStringLiteral("auth");
    case Error::Kind::Config:
        return QStringLiteral("config");
    case Error::Kind::Cancelled:
        return QStringLiteral("cancelled");
    case Error::Kind::NotFound:
        return QStringLiteral("notFound");
    case Error::Kind::Other:
        break;
    }
    return QStringLiteral("other");
}

// The first item with the id, or null.
VaultDocument* firstWithId(QList<VaultDocument>& items, const QUuid& id)
{
    for (VaultDocument& item : items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

} // namespace

VaultViewModel::VaultViewModel(QObject* parent)
    : VaultViewModel(VaultService::shared(), parent)
{}

VaultViewModel::VaultViewModel(VaultService& vault, QObject* parent)
    : QObject(parent)
    , vault_(vault)
{
    // A change that found the document gone (deleted elsewhere): its card goes with it.
    connect(&vault_, &VaultService::documentGone, this, [this](const QUuid& id) {
        if (items_.removeIf([&id](const VaultDocument& item) { return item.id == id; }) > 0)
            Q_EMIT itemsChanged();
    });
}

QString VaultViewModel::description(const std::exception& error)
{
    if (const auto* ours = dynamic_cast<const Error*>(&error))
        return ours->description();
    return QString::fromUtf8(error.what());
}

QString VaultViewModel::fullDescription(const std::exception& error)
{
    const auto* ours = dynamic_cast<const Error*>(&error);
    if (!ours)
        return QStringLiteral("kind: other, message: ") + QString::fromUtf8(error.what());
    QString text = QStringLiteral("kind: ") + kindName(ours->kind());
    if (ours->httpStatus() != 0)
        text += QStringLiteral(", status: ") + QString::number(ours->httpStatus());
    if (!ours->code().isEmpty())
        text += QStringLiteral(", code: ") + ours->code();
    return text + QStringLiteral(", message: ") + ours->message();
}

void VaultViewModel::setLoading(bool loading)
{
    if (isLoading_ == loading)
        return;
    isLoading_ = loading;
    Q_EMIT isLoadingChanged();
}

void VaultViewModel::setErrorMessage(std::optional<QString> message)
{
    if (errorMessage_ == message)
        return;
    errorMessage_ = std::move(message);
    Q_EMIT errorMessageChanged();
}

QString VaultViewModel::answersFailure(const QString& reason)
{
    return QStringLiteral("Failed to save answers: ") + reason;
}

QCoro::Task<void> VaultViewModel::load(QUuid userId)
{
    const QPointer<VaultViewModel> self(this);
    const quint64 load = ++loads_;
    setLoading(true);
    setErrorMessage(std::nullopt);
    VaultService& vault = vault_;
    ListRead<VaultDocument> documents;
    std::optional<QString> failure;
    std::optional<QString> full;
    try {
        documents = co_await vault.fetchDocumentList(userId);
    } catch (const std::exception& error) {
        failure = description(error);
        full = fullDescription(error);
    }
    if (failure) {
        zlog(QStringLiteral("[VaultViewModel] ❌ Load error: %1 | Full: %2").arg(*failure, *full));
        if (!self || self->loads_ != load)
            co_return;
        setErrorMessage(QStringLiteral("Failed to load: ") + *failure);
        setLoading(false);
        co_return;
    }
    zlog(QStringLiteral("[VaultViewModel] ✅ Items loaded: %1").arg(documents.items.size()));
    // A load begun since (a reload after an upload, the next visit) reads a newer list: this
    // one, answering last, would put the older list back.
    if (!self || self->loads_ != load)
        co_return;
    items_ = std::move(documents.items);
    shortRead_ = documents.shortRead;
    Q_EMIT itemsChanged();
    setLoading(false);
}

QCoro::Task<VaultViewModel::Outcome> VaultViewModel::act(QUuid id, QString failurePrefix,
                                                         std::function<QCoro::Task<void>()> request,
                                                         std::function<void(VaultDocument&)> change)
{
    const QPointer<VaultViewModel> self(this);
    setErrorMessage(std::nullopt);
    Outcome failure;
    bool gone = false;
    try {
        co_await request();
    } catch (const std::exception& error) {
        failure = failurePrefix + description(error);
        const auto* ours = dynamic_cast<const Error*>(&error);
        gone = ours && ours->code() == VaultService::documentGoneCode;
    }
    // The request was the point; the local copy goes with the tab.
    if (!self)
        co_return failure;
    if (failure) {
        // A document found gone is no failure of the list, which no longer holds it.
        if (!gone)
            setErrorMessage(failure);
        co_return failure;
    }
    if (VaultDocument* item = firstWithId(items_, id)) {
        change(*item);
        Q_EMIT itemsChanged();
    }
    co_return failure;
}

QCoro::Task<VaultViewModel::Outcome> VaultViewModel::deleteDocument(VaultDocument document)
{
    const QPointer<VaultViewModel> self(this);
    VaultService& vault = vault_;
    Outcome failure;
    try {
        co_await vault.deleteDocument(document.id, document.filePath);
    } catch (const std::exception& error) {
        failure = QStringLiteral("Failed to delete: ") + description(error);
    }
    if (!self || failure)
        co_return failure;
    const QUuid id = document.id;
    if (items_.removeIf([&id](const VaultDocument& item) { return item.id == id; }) > 0)
        Q_EMIT itemsChanged();
    co_return failure;
}

QCoro::Task<VaultViewModel::Outcome> VaultViewModel::renameDocument(VaultDocument document,
                                                                    QString title)
{
    VaultService& vault = vault_;
    const QUuid id = document.id;
    return act(
        id, QStringLiteral("Failed to rename: "),
        [&vault, id, title] { return vault.renameDocument(id, title); },
        [title](VaultDocument& item) { item.title = title; });
}

QCoro::Task<VaultViewModel::Outcome> VaultViewModel::saveDocument(VaultDocument document,
                                                                  QString title, QString content)
{
    VaultService& vault = vault_;
    const QUuid id = document.id;
    return act(
        id, QStringLiteral("Failed to save: "),
        [&vault, id, title, content] {
            return vault.updateDocument(id, title, content, std::nullopt);
        },
        [title, content](VaultDocument& item) {
            item.title = title;
            item.contentText = content;
        });
}

QCoro::Task<VaultViewModel::Outcome> VaultViewModel::moveDocument(VaultDocument document,
                                                                  std::optional<QUuid> folderId)
{
    VaultService& vault = vault_;
    const QUuid id = document.id;
    return act(
        id, QStringLiteral("Failed to move: "),
        [&vault, id, folderId] { return vault.moveDocument(id, folderId); },
        [folderId](VaultDocument& item) { item.folderId = folderId; });
}

QCoro::Task<VaultViewModel::Outcome> VaultViewModel::updateTags(VaultDocument document,
                                                                QStringList tags)
{
    VaultService& vault = vault_;
    const QUuid id = document.id;
    return act(
        id, QStringLiteral("Failed to update tags: "),
        [&vault, id, tags] { return vault.updateTags(id, tags); },
        [tags](VaultDocument& item) { item.tags = tags; });
}

void VaultViewModel::applyResponses(const std::optional<InteractiveResponse>& responses,
                                    const VaultDocument& document)
{
    if (VaultDocument* item = firstWithId(items_, document.id)) {
        item->interactiveResponses = responses;
        Q_EMIT itemsChanged();
    }
}

} // namespace zered
