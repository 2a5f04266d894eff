#include "vault/VaultSearch.h"

#include <algorithm>

namespace zered {

namespace {

constexpr qsizetype keptResults = 64;

} // namespace

QString VaultSearch::searchKey(const QString& text)
{
    return text.toLower().normalized(QString::NormalizationForm_C);
}

bool VaultSearch::matches(const VaultDocument& document, const QString& searchText)
{
    if (searchText.isEmpty())
        return true;
    const QString query = searchKey(searchText);
    if (searchKey(document.title).contains(query))
        return true;
    if (document.contentText && searchKey(*document.contentText).contains(query))
        return true;
    for (const QString& tag : document.tags) {
        if (searchKey(tag).contains(query))
            return true;
    }
    return searchKey(document.category.displayName()).contains(query);
}

bool VaultSearch::same(const QString& a, const QString& b)
{
    // Strings handed on from the same load share their data: no need to compare the text.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

void VaultSearch::setItems(const QList<VaultDocument>& items)
{
    QHash<QUuid, qsizetype> previous;
    previous.reserve(prepared_.size());
    for (qsizetype i = 0; i < items_.size(); ++i)
        previous.insert(items_[i].id, i);

    QList<Prepared> prepared;
    prepared.reserve(items.size());
    for (const VaultDocument& item : items) {
        const auto it = previous.constFind(item.id);
        if (it != previous.cend()) {
            const Prepared& old = prepared_[*it];
            const bool unchanged = same(old.title, item.title)
                                   && old.content.has_value() == item.contentText.has_value()
                                   && (!item.contentText || same(*old.content, *item.contentText))
                                   && old.tags == item.tags;
            if (unchanged) {
                prepared.append(old);
                continue;
            }
        }
        Prepared p;
        p.title = item.title;
        p.content = item.contentText;
        p.tags = item.tags;
        p.titleKey = searchKey(item.title);
        if (item.contentText)
            p.contentKey = searchKey(*item.contentText);
        p.tagKeys.reserve(item.tags.size());
        for (const QString& tag : item.tags)
            p.tagKeys.append(searchKey(tag));
        prepared.append(std::move(p));
    }

    QList<QString> categoryKeys;
    categoryKeys.reserve(items.size());
    QHash<int, QString> labels;
    for (const VaultDocument& item : items) {
        auto label = labels.find(int(item.category));
        if (label == labels.end())
            label = labels.insert(int(item.category), searchKey(item.category.displayName()));
        categoryKeys.append(*label);
    }

    items_ = items;
    prepared_ = std::move(prepared);
    categoryKeys_ = std::move(categoryKeys);
    results_.clear();
}

QList<int> VaultSearch::inFolder(const std::optional<QUuid>& folderId) const
{
    QList<int> positions;
    positions.reserve(items_.size());
    for (qsizetype i = 0; i < items_.size(); ++i) {
        const VaultDocument& item = items_[i];
        if (item.isTemplate())
            continue;
        if (folderId && item.folderId != folderId)
            continue;
        positions.append(int(i));
    }
    return positions;
}

bool VaultSearch::matchesPrepared(int position, const QString& query) const
{
    const Prepared& p = prepared_[position];
    if (p.titleKey.contains(query) || p.contentKey.contains(query))
        return true;
    for (const QString& tag : p.tagKeys) {
        if (tag.contains(query))
            return true;
    }
    return categoryKeys_[position].contains(query);
}

QList<int> VaultSearch::filter(const QString& searchText, const std::optional<QUuid>& folderId)
{
    if (searchText.isEmpty())
        return inFolder(folderId);
    const QString query = searchKey(searchText);

    // The narrowest earlier result whose query this one contains holds every match.
    const Result* base = nullptr;
    for (qsizetype i = results_.size() - 1; i >= 0; --i) {
        const Result& result = results_[i];
        if (result.folderId != folderId || !query.contains(result.query))
            continue;
        if (result.query == query) {
            const QList<int> positions = result.positions;
            results_.move(i, results_.size() - 1);
            return positions;
        }
        if (!base || result.positions.size() < base->positions.size())
            base = &result;
    }
    const QList<int> candidates = base ? base->positions : inFolder(folderId);
    QList<int> positions;
    for (int position : candidates) {
        if (matchesPrepared(position, query))
            positions.append(position);
    }
    if (results_.size() >= keptResults)
        results_.removeFirst();
    results_.append(Result{query, folderId, positions});
    return positions;
}

} // namespace zered
