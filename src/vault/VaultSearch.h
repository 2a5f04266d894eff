#pragma once

#include "model/VaultDocument.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace zered {

// The Vault tab's visible list: the documents without templates, in one folder when one is
// chosen, that contain the search text (lower-cased, not trimmed) in their title, text, a tag or
// their category's English label. Texts are compared lower-cased and composed (NFC), so a title
// stored decomposed is found by what the keyboard types.
//
// Each document's lower-cased texts are prepared once and kept while its texts stay the same.
// A search text that extends an earlier one looks only among that one's results; earlier
// results are kept, so erasing costs nothing.
class VaultSearch
{
public:
    // Takes the documents as they now are, in order. Prepared texts of documents whose title,
    // text and tags are unchanged are kept.
    void setItems(const QList<VaultDocument>& items);
    const QList<VaultDocument>& items() const { return items_; }

    // Positions in items() of the visible documents, in order.
    QList<int> filter(const QString& searchText, const std::optional<QUuid>& folderId);

    // The rule for one document, straight from its fields.
    static bool matches(const VaultDocument& document, const QString& searchText);
    // How texts and the query are compared: lower-cased, then composed.
    static QString searchKey(const QString& text);

private:
    struct Prepared
    {
        // What the keys were made from: their data is shared with the document's strings.
        QString title;
        std::optional<QString> content;
        QStringList tags;
        // UTF-8: half the memory of the texts, and the C library's fast substring search.
        QByteArray titleKey;
        QByteArray contentKey;
        QList<QByteArray> tagKeys;
    };
    struct Result
    {
        QByteArray query;
        std::optional<QUuid> folderId;
        QList<int> positions;
    };

    static bool same(const QString& a, const QString& b);
    bool matchesPrepared(int position, const QByteArray& query) const;
    QList<int> inFolder(const std::optional<QUuid>& folderId) const;
    QList<int> matching(const QList<int>& candidates, const QByteArray& query) const;

    QList<VaultDocument> items_;
    QList<Prepared> prepared_;
    QList<QByteArray> categoryKeys_;
    // Most recent last; cleared with every new list of documents.
    QList<Result> results_;
};

} // namespace zered
