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
};

} // namespace zered
