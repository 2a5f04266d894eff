#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QString>

namespace zered {

// A long text that a record keeps but seldom shows whole (a note's content, a generated prompt):
// held as UTF-8, which for the Latin scripts takes half of a QString's UTF-16, and made a QString
// where it is read whole. Copies share the bytes; two texts of the same bytes are equal.
class PackedText
{
public:
    PackedText() = default;
    // Records are written from strings: a text converts where one is given (a char string is
    // UTF-8, as for QString).
    PackedText(const QString& text);
    PackedText(QStringView text);
    PackedText(const char16_t* text);
    PackedText(const char* text);
    // `utf8` must be valid UTF-8 (as a checked answer's text is).
    static PackedText fromUtf8(QByteArray utf8);

    QString toString() const { return decodeUtf8(utf8_); }
    const QByteArray& utf8() const { return utf8_; }
    bool isEmpty() const { return utf8_.isEmpty(); }
    // Its length in UTF-16 units, as a QString of it has.
    qsizetype size() const { return size_; }
    // Whether it is all ASCII (then its bytes are its characters).
    bool isAscii() const { return size_ == utf8_.size(); }
    // Its first `units` UTF-16 units (one fewer where that would split a surrogate pair): what
    // shows only the beginning of a text decodes no more of it.
    QString left(qsizetype units) const;

    bool operator==(const PackedText& other) const { return utf8_ == other.utf8_; }
    bool operator==(const QString& text) const
    {
        return size_ == text.size() && toString() == text;
    }
    // UTF-8 made a QString as it is (QString::fromUtf8 drops a byte order mark that begins it).
    static QString decodeUtf8(QByteArrayView utf8);

    // Whether both hold the very same bytes (one was copied from the other): no need to compare
    // the texts.
    bool isSharedWith(const PackedText& other) const
    {
        return utf8_.constData() == other.utf8_.constData() && utf8_.size() == other.utf8_.size();
    }

private:
    QByteArray utf8_;
    qsizetype size_ = 0;
};

inline size_t qHash(const PackedText& text, size_t seed = 0) noexcept
{
    return qHash(text.utf8(), seed);
}

} // namespace zered
