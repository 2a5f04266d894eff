#include "vault/VaultSearch.h"
#include "platform/Workers.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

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

bool same(const QString& a, const QString& b)
{
    // Strings handed on from the same load share their data: no need to compare the text.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

bool same(const PackedText& a, const PackedText& b)
{
    return a.isSharedWith(b) || a == b;
}

bool sameData(const QString& a, const QString& b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

bool sameData(const PackedText& a, const PackedText& b)
{
    return a.isSharedWith(b);
}

// The two ways, for texts of either kind.
const auto sameTexts = [](const auto& a, const auto& b) { return same(a, b); };
const auto sameTextData = [](const auto& a, const auto& b) { return sameData(a, b); };

char foldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// The key of a text written in Western European letters alone (ASCII, Latin-1, "œ", the usual
// typographic punctuation and the euro sign), folded byte by byte: each such character is its own
// composed form, none composes with another, and lower-casing one gives a character of the same
// length. `handled` is false for any other text, which takes the general way.
struct WesternFold
{
    bool handled = false;
    std::optional<QByteArray> key; // none: the text's own bytes do, ASCII folded
};

WesternFold foldWestern(const QByteArray& utf8)
{
    const auto* s = reinterpret_cast<const uchar*>(utf8.constData());
    const qsizetype n = utf8.size();
    QByteArray key; // made at the first letter lower-cased beyond ASCII
    const auto lower = [&](qsizetype at, uchar byte) {
        if (key.isEmpty())
            key = utf8;
        key[at] = char(byte);
    };
    for (qsizetype i = 0; i < n;) {
        const uchar lead = s[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const uchar second = i + 1 < n ? s[i + 1] : 0;
        const uchar third = i + 2 < n ? s[i + 2] : 0;
        if ((lead == 0xC2 || lead == 0xC3) && (second & 0xC0) == 0x80) {
            // U+00C0 to U+00DE, the multiplication sign aside, are capitals of the letter 0x20 on.
            if (lead == 0xC3 && second <= 0x9E && second != 0x97)
                lower(i + 1, second + 0x20);
            i += 2;
        } else if (lead == 0xC5 && (second == 0x92 || second == 0x93)) { // Œ, œ
            if (second == 0x92)
                lower(i + 1, 0x93);
            i += 2;
        } else if (lead == 0xE2 && (third & 0xC0) == 0x80 &&
                   ((second == 0x80 && (third <= 0xA7 ? third >= 0x90 : third >= 0xB0)) ||
                    (second == 0x81 && third <= 0x9E) || (second == 0x82 && third == 0xAC))) {
            // U+2010 to U+2027 and U+2030 to U+205E (dashes, quotes, ellipsis, primes), U+20AC.
            i += 3;
        } else {
            return {};
        }
    }
    if (key.isEmpty())
        return {true, std::nullopt};
    char* k = key.data();
    for (qsizetype i = 0; i < n; ++i)
        k[i] = foldAscii(k[i]);
    return {true, std::move(key)};
}

// The search key of `text`, unless it is the text's own bytes with the ASCII letters lower-cased
// (then none: the text is searched where it lies). Made once: a large Vault's texts run to tens of
// megabytes, each lower-cased and composed.
std::optional<QByteArray> keyOfItsOwn(const PackedText& text)
{
    // Lower-casing ASCII gives ASCII, which composition leaves alone.
    if (text.isAscii())
        return std::nullopt;
    // Most texts with accents need no trip through UTF-16.
    if (WesternFold folded = foldWestern(text.utf8()); folded.handled)
        return std::move(folded.key);
    // Compared as UTF-16, as the key is made: the folding touches ASCII alone, which both forms
    // write alike.
    const QString decoded = text.toString();
    const QString key = VaultSearch::searchKey(decoded);
    if (key.size() == decoded.size()) {
        qsizetype i = 0;
        for (; i < key.size(); ++i) {
            const char16_t unit = decoded[i].unicode();
            if (key[i].unicode() != (unit < 0x80 ? char16_t(foldAscii(char(unit))) : unit))
                break;
        }
        if (i == key.size())
            return std::nullopt;
    }
    return key.toUtf8();
}

// Whether `k` was made from the document's texts as they are; `compare` tells how two texts are
// found equal.
template <typename Compare>
bool madeFrom(const VaultSearchKey& k, const VaultDocument& item, Compare compare)
{
    return compare(k.title, item.title) && k.content.has_value() == item.contentText.has_value() &&
           (!item.contentText || compare(*k.content, *item.contentText)) && k.tags == item.tags;
}

VaultSearchKey prepare(const VaultDocument& item)
{
    VaultSearchKey k;
    k.title = item.title;
    k.content = item.contentText;
    k.tags = item.tags;
    k.titleKey = key(item.title);
    if (item.contentText) {
        std::optional<QByteArray> own = keyOfItsOwn(*item.contentText);
        k.contentInPlace = !own;
        if (own)
            k.contentKey = std::move(*own);
    }
    k.tagKeys.reserve(item.tags.size());
    for (const QString& tag : item.tags)
        k.tagKeys.append(key(tag));
    return k;
}

// A valid UTF-8 needle matches only at character boundaries, so this is the substring test of the
// texts themselves. A query that matches nowhere makes every candidate's whole text be read, so
// the common case is sped up: 16 places at a time are tested for the needle's first and last
// byte together, and only where both fit are the bytes between compared. With `folded`, the
// haystack's ASCII letters are read in lower case (the needle, a key, holds none in upper case):
// a letter's byte is then met in either case.
bool contains(const QByteArray& haystack, const QByteArray& needle, bool folded = false)
{
    const char* s = haystack.constData();
    const size_t length = size_t(haystack.size());
    const char* n = needle.constData();
    const size_t size = size_t(needle.size());
    if (size > length)
        return false;
    if (size == 0)
        return true;
    if (size == 1 && !folded)
        return std::memchr(s, n[0], length) != nullptr;
    const auto matchesAt = [&](size_t at) {
        if (!folded)
            return std::memcmp(s + at, n, size) == 0;
        for (size_t j = 0; j < size; ++j) {
            if (foldAscii(s[at + j]) != n[j])
                return false;
        }
        return true;
    };
    size_t i = 0;
#if defined(__SSE2__)
    // Setting the 0x20 bit of every byte first makes a lower-case letter of the letter in either
    // case, and of nothing else.
    const auto caseBit = [folded](char c) {
        return _mm_set1_epi8(folded && c >= 'a' && c <= 'z' ? 0x20 : 0);
    };
    const __m128i firstCase = caseBit(n[0]);
    const __m128i lastCase = caseBit(n[size - 1]);
    const __m128i first = _mm_set1_epi8(n[0]);
    const __m128i last = _mm_set1_epi8(n[size - 1]);
    for (; i + size - 1 + 16 <= length; i += 16) {
        const __m128i atFirst =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), firstCase);
        const __m128i atLast = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + size - 1)), lastCase);
        unsigned mask = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(first, atFirst), _mm_cmpeq_epi8(last, atLast))));
        while (mask != 0) {
            const unsigned bit = unsigned(__builtin_ctz(mask));
            if (matchesAt(i + bit))
                return true;
            mask &= mask - 1;
        }
    }
#endif
    if (!folded)
        return memmem(s + i, length - i, n, size) != nullptr;
    for (; i + size <= length; ++i) {
        if (matchesAt(i))
            return true;
    }
    return false;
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
    if (document.contentText && searchKey(document.contentText->toString()).contains(query))
        return true;
    for (const QString& tag : document.tags) {
        if (searchKey(tag).contains(query))
            return true;
    }
    return searchKey(document.category.displayName()).contains(query);
}

VaultSearchKeys& VaultSearchKeys::of(QObject& owner)
{
    if (auto* keys = owner.findChild<VaultSearchKeys*>(QString(), Qt::FindDirectChildrenOnly))
        return *keys;
    return *new VaultSearchKeys(&owner);
}

struct VaultSearch::Built
{
    QList<VaultSearchKey> prepared;
    QHash<QUuid, VaultSearchKey> keys;
};

VaultSearch::VaultSearch(VaultSearchKeys* keys, QObject* parent)
    : QObject(parent)
    , store_(keys ? keys : new VaultSearchKeys(this))
{
    const QList<VaultCategory> categories = VaultCategory::allCases();
    for (const VaultCategory category : categories)
        categoryKeys_.append(key(category.displayName()));
}

VaultSearch::~VaultSearch()
{
    cancelBuild();
}

void VaultSearch::setItems(const QList<VaultDocument>& items)
{
    cancelBuild();
    ++generation_;
    results_.clear();
    // The list the kept keys were last laid out for (a tab built again over the cached list):
    // thousands of keys copied into fresh memory would cost its first frame.
    if (items.isSharedWith(store_->preparedFor)) {
        items_ = items;
        prepared_ = store_->prepared;
        return;
    }
    // Here only what costs nothing: keys made from these very strings (a list served again from
    // the service's cache). Everything else is compared and prepared on the workers.
    const QHash<QUuid, VaultSearchKey>& known = store_->keys;
    QList<VaultSearchKey> prepared;
    QList<int> missing;
    if (known.isEmpty()) {
        // Nothing kept yet (the Vault's first list): every key is made on the workers, the list
        // that holds them too, rather than thousands of empty keys in fresh memory here.
        missing.resize(items.size());
        std::iota(missing.begin(), missing.end(), 0);
    } else {
        prepared.resize(items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            const VaultDocument& item = items[i];
            const auto it = known.constFind(item.id);
            if (it != known.cend() && madeFrom(*it, item, sameTextData))
                prepared[i] = *it;
            else
                missing.append(int(i));
        }
    }
    items_ = items;
    prepared_ = std::move(prepared);
    if (!missing.isEmpty())
        build(std::move(missing));
    else
        keepPrepared();
}

void VaultSearch::keepPrepared()
{
    store_->preparedFor = items_;
    store_->prepared = prepared_;
}

void VaultSearch::build(QList<int> missing)
{
    const quint64 generation = generation_;
    auto stop = std::make_shared<std::atomic_bool>(false);
    stopBuild_ = stop;
    build_ = new QFutureWatcher<Built>(this);
    connect(build_, &QFutureWatcherBase::finished, this, [this, watcher = build_, generation] {
        watcher->deleteLater();
        // A newer list of documents came meanwhile: its own build stands.
        if (watcher != build_ || generation != generation_)
            return;
        build_ = nullptr;
        stopBuild_.reset();
        Built built = watcher->result();
        prepared_ = std::move(built.prepared);
        store_->keys = std::move(built.keys);
        keepPrepared();
        results_.clear();
        Q_EMIT ready();
    });
    build_->setFuture(QtConcurrent::run(
        // The keys found so far go with it (nothing reads them until it is done): written there
        // in place, not copied first.
        Workers::pool(), [stop, items = items_, prepared = std::exchange(prepared_, {}),
                          missing = std::move(missing), known = store_->keys]() mutable {
            Built built;
            prepared.resize(items.size());
            VaultSearchKey* slots = prepared.data();
            const auto fill = [&](int position) {
                if (stop->load(std::memory_order_relaxed))
                    return;
                const VaultDocument& item = items.at(position);
                const auto it = known.constFind(item.id);
                slots[position] =
                    it != known.cend() && madeFrom(*it, item, sameTexts) ? *it : prepare(item);
            };
            if (missing.size() < parallelFrom / 4) {
                for (int position : std::as_const(missing))
                    fill(position);
            } else {
                // On the app's own workers: on Qt's global pool it would hold up the parts of a
                // large fill that Qt hands to that pool while the GUI thread paints.
                QtConcurrent::blockingMap(Workers::pool(), missing, fill);
            }
            if (stop->load())
                return built;
            built.keys.reserve(items.size());
            for (qsizetype i = 0; i < items.size(); ++i)
                built.keys.insert(items.at(i).id, prepared.at(i));
            built.prepared = std::move(prepared);
            return built;
        }));
}

void VaultSearch::cancelBuild()
{
    if (!build_)
        return;
    stopBuild_->store(true);
    stopBuild_.reset();
    // Its future runs on to its end, on copies of its own; nothing of it comes back.
    delete std::exchange(build_, nullptr);
}

bool VaultSearch::inFolder(int position, const std::optional<QUuid>& folderId) const
{
    const VaultDocument& item = items_[position];
    return !item.isTemplate() && (!folderId || item.folderId == folderId);
}

QList<int> VaultSearch::inFolder(const std::optional<QUuid>& folderId) const
{
    QList<int> positions;
    positions.reserve(items_.size());
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (inFolder(int(i), folderId))
            positions.append(int(i));
    }
    return positions;
}

QList<int> VaultSearch::previousAnswer(const std::optional<QUuid>& folderId) const
{
    QHash<QUuid, int> positions;
    positions.reserve(items_.size());
    for (qsizetype i = 0; i < items_.size(); ++i)
        positions.insert(items_[i].id, int(i));
    QList<int> still;
    for (int answered : answer_) {
        const auto it = positions.constFind(answeredItems_[answered].id);
        if (it != positions.cend() && inFolder(*it, folderId))
            still.append(*it);
    }
    // In the order of the list as it now is.
    std::sort(still.begin(), still.end());
    still.erase(std::unique(still.begin(), still.end()), still.end());
    return still;
}

bool VaultSearch::matchesPrepared(int position, const QByteArray& query) const
{
    const VaultSearchKey& p = prepared_[position];
    if (contains(p.titleKey, query))
        return true;
    if (p.contentInPlace ? contains(p.content->utf8(), query, true) : contains(p.contentKey, query))
        return true;
    for (const QByteArray& tag : p.tagKeys) {
        if (contains(tag, query))
            return true;
    }
    return contains(categoryKeys_[int(VaultCategory::Value(items_[position].category))], query);
}

QList<int> VaultSearch::matching(const QList<int>& candidates, const QByteArray& query) const
{
    // A query found nowhere reads every candidate's whole text; with thousands of them the reading
    // is shared among the processor's cores, in slices whose results join in order.
    const qsizetype slices =
        candidates.size() < parallelFrom
            ? 1
            : std::min<qsizetype>(QThreadPool::globalInstance()->maxThreadCount(),
                                  candidates.size() / (parallelFrom / 4));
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
    QList<int> positions;
    if (searchText.isEmpty()) {
        positions = inFolder(folderId);
    } else if (build_) {
        positions = previousAnswer(folderId);
    } else {
        const QByteArray query = key(searchText);
        // The narrowest earlier result whose query this one contains holds every match.
        const Result* base = nullptr;
        const Result* exact = nullptr;
        for (qsizetype i = results_.size() - 1; i >= 0 && !exact; --i) {
            const Result& result = results_[i];
            if (result.folderId != folderId || !contains(query, result.query))
                continue;
            if (result.query == query) {
                results_.move(i, results_.size() - 1);
                exact = &results_.constLast();
            } else if (!base || result.positions.size() < base->positions.size()) {
                base = &result;
            }
        }
        if (exact) {
            positions = exact->positions;
        } else {
            positions = matching(base ? base->positions : inFolder(folderId), query);
            if (results_.size() >= keptResults)
                results_.removeFirst();
            results_.append(Result{query, folderId, positions});
        }
    }
    answeredItems_ = items_;
    answer_ = positions;
    return positions;
}

} // namespace zered
