#include "vault/VaultSearch.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zered {

namespace {

constexpr qsizetype keptResults = 64;
// Fewer candidates than this are read on this thread alone.
constexpr qsizetype parallelFrom = 2000;

QByteArray key(const QString& text)
{
    return VaultSearch::searchKey(text).toUtf8();
}

// A valid UTF-8 needle matches only at character boundaries, so this is the substring test of the
// texts themselves. A query that matches nowhere makes every candidate's whole text be read, so
// the common case is sped up: 16 places at a time are tested for the needle's first and last
// byte together, and only where both fit are the bytes between compared.
bool contains(const QByteArray& haystack, const QByteArray& needle)
{
    const char* s = haystack.constData();
    const size_t length = size_t(haystack.size());
    const char* n = needle.constData();
    const size_t size = size_t(needle.size());
    if (size > length)
        return false;
    if (size <= 1)
        return size == 0 || std::memchr(s, n[0], length) != nullptr;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(n[0]);
    const __m128i last = _mm_set1_epi8(n[size - 1]);
    for (; i + size - 1 + 16 <= length; i += 16) {
        const __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i atLast = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + size - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(first, atFirst), _mm_cmpeq_epi8(last, atLast))));
        while (mask != 0) {
            const unsigned bit = unsigned(__builtin_ctz(mask));
            if (std::memcmp(s + i + bit + 1, n + 1, size - 2) == 0)
                return true;
            mask &= mask - 1;
        }
    }
#endif
    return memmem(s + i, length - i, n, size) != nullptr;
}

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
        p.titleKey = key(item.title);
        if (item.contentText)
            p.contentKey = key(*item.contentText);
        p.tagKeys.reserve(item.tags.size());
        for (const QString& tag : item.tags)
            p.tagKeys.append(key(tag));
        prepared.append(std::move(p));
    }

    QList<QByteArray> categoryKeys;
    categoryKeys.reserve(items.size());
    QHash<int, QByteArray> labels;
    for (const VaultDocument& item : items) {
        auto label = labels.find(int(item.category));
        if (label == labels.end())
            label = labels.insert(int(item.category), key(item.category.displayName()));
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

bool VaultSearch::matchesPrepared(int position, const QByteArray& query) const
{
    const Prepared& p = prepared_[position];
    if (contains(p.titleKey, query) || contains(p.contentKey, query))
        return true;
    for (const QByteArray& tag : p.tagKeys) {
        if (contains(tag, query))
            return true;
    }
    return contains(categoryKeys_[position], query);
}

QList<int> VaultSearch::matching(const QList<int>& candidates, const QByteArray& query) const
{
    // A query found nowhere reads every candidate's whole text; with thousands of them the reading
    // is shared among the processor's cores, in slices whose results join in order.
    const qsizetype slices = candidates.size() < parallelFrom ? 1 : std::min<qsizetype>(
            QThreadPool::globalInstance()->maxThreadCount(), candidates.size() / (parallelFrom / 4));
    QList<QList<int>> found(std::max<qsizetype>(1, slices));
    QList<int>* parts = found.data();
    const qsizetype count = found.size();
    const auto scan = [&candidates, &query, parts, count, this](int slice) {
        const qsizetype begin = candidates.size() * slice / count;
        const qsizetype end = candidates.size() * (slice + 1) / count;
        for (qsizetype i = begin; i < end; ++i) {
            if (matchesPrepared(candidates[i], query))
                parts[slice].append(candidates[i]);
        }
    };
    if (count == 1) {
        scan(0);
    } else {
        QList<int> sliceNumbers(count);
        std::iota(sliceNumbers.begin(), sliceNumbers.end(), 0);
        QtConcurrent::blockingMap(sliceNumbers, scan);
    }
    QList<int> positions;
    for (const QList<int>& part : std::as_const(found))
        positions.append(part);
    return positions;
}

QList<int> VaultSearch::filter(const QString& searchText, const std::optional<QUuid>& folderId)
{
    if (searchText.isEmpty())
        return inFolder(folderId);
    const QByteArray query = key(searchText);

    // The narrowest earlier result whose query this one contains holds every match.
    const Result* base = nullptr;
    for (qsizetype i = results_.size() - 1; i >= 0; --i) {
        const Result& result = results_[i];
        if (result.folderId != folderId || !contains(query, result.query))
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
    QList<int> positions = matching(candidates, query);
    if (results_.size() >= keptResults)
        results_.removeFirst();
    results_.append(Result{query, folderId, positions});
    return positions;
}

} // namespace zered
