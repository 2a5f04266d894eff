#pragma once

#include "model/Error.h"
#include "model/ListRead.h"
#include "platform/Workers.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <QVarLengthArray>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <numeric>
#include <optional>

namespace zered {

// One value of a row, read where it lies in the answer's bytes: nothing is decoded until asked
// for, and then straight into the form asked for. Valid while the rows it came from are.
class JsonField
{
public:
    enum class Type { Undefined, Null, Bool, Number, String, Array, Object };

    JsonField() = default;
    JsonField(Type type, const char* begin, const char* end, bool escaped = false)
        : begin_(begin)
        , end_(end)
        , type_(type)
        , escaped_(escaped)
    {}

    Type type() const { return type_; }
    bool isUndefined() const { return type_ == Type::Undefined; }
    bool isNull() const { return type_ == Type::Null; }
    bool isBool() const { return type_ == Type::Bool; }
    bool isDouble() const { return type_ == Type::Number; }
    bool isString() const { return type_ == Type::String; }
    bool isArray() const { return type_ == Type::Array; }
    bool isObject() const { return type_ == Type::Object; }

    // The text of a string (empty for anything else); unescaped, as Qt's reader gives it.
    QString toString() const;
    // The same text as UTF-8, as QString::toUtf8() makes it of toString().
    QByteArray toUtf8() const;
    double toDouble() const;
    bool toBool() const { return type_ == Type::Bool && *begin_ == 't'; }
    // As Qt's reader gives it (an array or object is read by it).
    QJsonValue toJsonValue() const;
    QJsonArray toArray() const { return toJsonValue().toArray(); }
    QJsonObject toObject() const { return toJsonValue().toObject(); }

private:
    // The value's bytes; for a string, between its quotes.
    const char* begin_ = nullptr;
    const char* end_ = nullptr;
    Type type_ = Type::Undefined;
    bool escaped_ = false;
};

// One row of an answer: an object whose members are found when the row is looked at, once.
class JsonRow
{
public:
    // Undefined when the row has no such member (the last one, when it has several).
    JsonField value(QLatin1StringView key) const;
    QJsonObject toObject() const;

private:
    friend class JsonRows;
    JsonRow(const char* begin, const char* end);

    struct Member
    {
        const char* key; // between its quotes
        qsizetype keySize;
        bool keyEscaped;
        JsonField value;
    };
    const char* begin_;
    const char* end_;
    QVarLengthArray<Member, 24> members_;
};

// The rows of a read (a JSON array of objects) kept as the answers' own bytes. Each answer is
// checked whole when it comes; a row's values are decoded only when its reader asks for them,
// so a reader keeps its texts in the form it needs without Qt's JSON in between. Copies share
// the bytes.
class JsonRows
{
public:
    // Throws Error(Decoding) unless `body` is a JSON array (RFC 8259, UTF-8) of objects.
    static JsonRows parse(QByteArray body);

    qsizetype size() const { return rows_.size(); }
    bool isEmpty() const { return rows_.isEmpty(); }
    JsonRow row(qsizetype index) const;
    // The rows of `more` after these.
    void append(const JsonRows& more);
    // Leaves out the rows whose place in `drop` is true.
    void removeRows(const QList<bool>& drop);
    // The rows as Qt's JSON.
    QJsonArray toJsonArray() const;
    // Set when the read of a whole list that brought these rows ended before the list did.
    const std::optional<ShortRead>& shortRead() const { return shortRead_; }
    void setShortRead(std::optional<ShortRead> shortRead) { shortRead_ = shortRead; }

private:
    struct Span
    {
        qsizetype chunk;
        qsizetype begin;
        qsizetype end;
    };
    QList<QByteArray> chunks_;
    QList<Span> rows_;
    std::optional<ShortRead> shortRead_;
};

// Every row made a record by `read(const JsonRow&, qsizetype index)`, which gives the record,
// nothing to leave the row out, or throws an Error that fails them all (the first such row's).
// Thousands of rows are read in slices on the workers at once; the slices join in order.
template <class T, class Read>
QList<T> readEachRow(const JsonRows& rows, Read read)
{
    constexpr qsizetype parallelFrom = 2000;
    const qsizetype count = rows.size() < parallelFrom
                                ? 1
                                : std::min<qsizetype>(Workers::pool()->maxThreadCount(),
                                                      rows.size() / (parallelFrom / 4));
    QList<QList<T>> parts(count);
    QList<std::optional<Error>> failures(count);
    const auto readSlice = [&](qsizetype slice) {
        const qsizetype end = rows.size() * (slice + 1) / count;
        QList<T>& out = parts[slice];
        try {
            for (qsizetype i = rows.size() * slice / count; i < end; ++i) {
                if (std::optional<T> record = read(rows.row(i), i))
                    out.append(std::move(*record));
            }
        } catch (const Error& error) {
            failures[slice] = error;
        }
    };
    if (count == 1) {
        readSlice(0);
    } else {
        QList<qsizetype> slices(count);
        std::iota(slices.begin(), slices.end(), 0);
        QtConcurrent::blockingMap(Workers::pool(), slices, readSlice);
    }
    for (const std::optional<Error>& failure : std::as_const(failures)) {
        if (failure)
            throw *failure;
    }
    QList<T> records = std::move(parts[0]);
    for (qsizetype i = 1; i < count; ++i)
        records.append(std::move(parts[i]));
    return records;
}

} // namespace zered
