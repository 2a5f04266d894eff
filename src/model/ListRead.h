#pragma once

#include <QList>

#include <optional>

namespace zered {

// A read of a whole list that ended before the list did: the server kept answering rows already
// read (it did not read the paging filter), so the list holds only the first `read` rows.
// `expected` is how many the server's own count said there were, when it counted them.
struct ShortRead
{
    qsizetype read = 0;
    std::optional<qint64> expected;

    bool operator==(const ShortRead&) const = default;
};

// A list as a read brought it, and whether that read stopped short of its end.
template <typename T>
struct ListRead
{
    QList<T> items;
    std::optional<ShortRead> shortRead;
};

} // namespace zered
