#pragma once

#include "model/VaultDocument.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <memory>
#include <optional>

template <typename T>
class QFutureWatcher;

namespace zered {

// One document's texts prepared for searching.
struct VaultSearchKey
{
    // What the keys were made from: their data is shared with the document's texts.
    QString title;
    std::optional<PackedText> content;
    QStringList tags;
    // UTF-8, lower-cased and composed, searched with the C library's fast substring search.
    QByteArray titleKey;
    // A text whose key differs from its own bytes only by the case of ASCII letters (every
    // ASCII text, and most others) is searched in place, those letters folded as they are read:
    // a Vault's notes are not held twice. Only the others have a key of their own.
    QByteArray contentKey;
    bool contentInPlace = false;
    QList<QByteArray> tagKeys;
};

// The prepared keys of the documents last searched, by id, kept as long as their owner (the
// Vault's service): a Vault tab built again finds the keys of every document unchanged since and
// prepares nothing.
class VaultSearchKeys : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // The keys kept with `owner`, made on first use.
    static VaultSearchKeys& of(QObject& owner);

    QHash<QUuid, VaultSearchKey> keys;
    // The list the keys were last prepared for and their keys in its order: a search given that
    // very list again (the service's cached list, shared) takes them as they are.
    QList<VaultDocument> preparedFor;
    QList<VaultSearchKey> prepared;
};

// The Vault tab's visible list: the documents without templates, in one folder when one is
// chosen, that contain the search text (lower-cased, not trimmed) in their title, text, a tag or
// their category's English label. Texts are compared lower-cased and composed (NFC), so a title
// stored decomposed is found by what the keyboard types.
//
// Each document's lower-cased texts are prepared once and kept while its texts stay the same;
// those of new or changed documents are prepared on worker threads. A search text that extends
// an earlier one looks only among that one's results; earlier results are kept, so erasing costs
// nothing.
class VaultSearch : public QObject
{
    Q_OBJECT
public:
    // Keys are kept in `keys` when given (shared by every search of the same documents), else
    // in a store of this search's own.
    explicit VaultSearch(VaultSearchKeys* keys = nullptr, QObject* parent = nullptr);
    ~VaultSearch() override;

    // Takes the documents as they now are, in order. Documents whose title, text and tags are
    // the same as when their keys were prepared keep them; the others are prepared in the
    // background, and ready() follows.
    void setItems(const QList<VaultDocument>& items);
    const QList<VaultDocument>& items() const { return items_; }
    // Whether the keys of every document are prepared.
    bool isReady() const { return !build_; }

    // Positions in items() of the visible documents, in order. Before the keys are ready a search
    // text answers with the documents the previous answer showed that are still there and in
    // the folder; ready() tells when to ask again.
    QList<int> filter(const QString& searchText, const std::optional<QUuid>& folderId);

    // The rule for one document, straight from its fields.
    static bool matches(const VaultDocument& document, const QString& searchText);
    // How texts and the query are compared: lower-cased, then composed.
    static QString searchKey(const QString& text);

Q_SIGNALS:
    // The keys of the current documents are all prepared: a search answered before may differ.
    void ready();

private:
    struct Result
    {
        QByteArray query;
        std::optional<QUuid> folderId;
        QList<int> positions;
    };
    struct Built;

    bool matchesPrepared(int position, const QByteArray& query) const;
    bool inFolder(int position, const std::optional<QUuid>& folderId) const;
    QList<int> inFolder(const std::optional<QUuid>& folderId) const;
    QList<int> matching(const QList<int>& candidates, const QByteArray& query) const;
    QList<int> previousAnswer(const std::optional<QUuid>& folderId) const;
    void build(QList<int> missing);
    void cancelBuild();
    // Leaves the keys of the list in hand, in its order, with the store.
    void keepPrepared();

    VaultSearchKeys* store_;
    QList<VaultDocument> items_;
    QList<VaultSearchKey> prepared_;
    QList<QByteArray> categoryKeys_;
    // Most recent last; cleared with every new list of documents.
    QList<Result> results_;
    // The last answer given, as positions in the list it was given for.
    QList<VaultDocument> answeredItems_;
    QList<int> answer_;
    // The background preparation of the current documents' missing keys; a build started for an
    // earlier list (an older generation) is told to stop and its outcome is dropped.
    quint64 generation_ = 0;
    QFutureWatcher<Built>* build_ = nullptr;
    std::shared_ptr<std::atomic_bool> stopBuild_;
};

} // namespace zered
