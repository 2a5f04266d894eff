#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringView>
#include <optional>

namespace zered {

// Takes complete JSON objects one by one out of a streamed reply in which they are mixed with
// partial objects and other text. Stateless; safe to call from any thread.
class StreamingParserService
{
public:
    struct Extraction
    {
        QJsonObject object;
        QString remainder; // the text after the object's closing brace, unchanged
    };

    // The first balanced "{...}" (braces inside strings and escaped quotes do not count) that
    // parses as a JSON object, with the text after it. A balanced candidate that is not JSON is
    // skipped whole and the search resumes after it. Nothing when no such object is complete.
    // Linear in the length of the text, however many candidates fail.
    static std::optional<Extraction> extractFirstJSONObject(QStringView text);

    // Where a scan for the first object stopped, so that it can go on once more text has been
    // appended. Positions count from the start of the scanned text.
    struct Scan
    {
        qsizetype pos = 0;   // the next code unit to decide
        qsizetype open = -1; // the candidate's "{", or -1 while looking for one
        int depth = 0;
        bool inString = false;
        bool escaped = false;
    };
    struct Found
    {
        QJsonObject object;
        qsizetype close;     // position of the object's closing brace
        qsizetype open = -1; // position of its opening brace
    };
    // extractFirstJSONObject's search, resumed from `scan`. When nothing is found, `scan` is
    // left where the next call on the same text with more appended goes on, so each code unit
    // is looked at a bounded number of times; the answers are those of a fresh search.
    static std::optional<Found> resumeScan(QStringView text, Scan& scan);
};

// The pending text of a reply read line by line: text is appended as it arrives and complete
// objects are taken from its front, each being exactly what extractFirstJSONObject() would find
// in the pending text at that moment. Unlike calling it after every line, no text is scanned
// again: an unbalanced "{" near the start costs each later line only its own length.
class PendingJsonText
{
public:
    void append(QStringView text);
    // The first complete object; the pending text then starts after its closing brace (the text
    // before the object is dropped). Nothing, and the text unchanged, when none is complete.
    std::optional<QJsonObject> takeObject();
    QStringView text() const { return QStringView(buffer_).sliced(start_); }

private:
    QString buffer_;
    qsizetype start_ = 0; // the pending text is buffer_ from here on
    StreamingParserService::Scan scan_;
};

} // namespace zered
