#pragma once

// What the analysis of the first document found, read from the "analyze-document" function's
// reply (outside input), with the fallback made from the file name and the lines the reveal
// shows. No network and no log here: the caller sends and reports.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace zered {

struct ExtractedContext
{
    QString name;
    QString sector;
    QString tone;
    QStringList topics;
    QStringList constraints;

    friend bool operator==(const ExtractedContext&, const ExtractedContext&) = default;
};

// The analysis result as the edge function writes it: every key optional, null as absent.
struct ContextJSON
{
    std::optional<QString> name;
    std::optional<QString> sector;
    std::optional<QString> tone;
    std::optional<QStringList> topics;
    std::optional<QStringList> constraints;

    // Nothing when the text is not a JSON object or a key holds a value of another type.
    static std::optional<ContextJSON> decode(const QByteArray& bytes);
    // Absent fields take the fallback name, "Undetermined" or an empty list.
    ExtractedContext toContext(const QString& fallbackName) const;
};

// How a reply body was read: the context, and the error to report when the result string itself
// could not be read (the fallback context then).
struct AnalysisReading
{
    ExtractedContext context;
    std::optional<QString> error;
};

namespace OnboardingRequests {

inline const QString undetermined = QStringLiteral("Undetermined");

// client_brief-final.pdf gives "Client Brief Final"; a name without "." gives "".
QString fallbackName(const QString& fileName);
// The file name without its last extension, as written.
QString documentTitle(const QString& fileName);
// "PDF" for Brief.PDF; "" for a name without extension or one that only starts with ".".
QString pathExtension(const QString& fileName);

ExtractedContext fallbackContext(const QString& fileName);
// The context a reply body carries in its "result" string; the fallback for anything else.
AnalysisReading readAnalysisReply(const QByteArray& body, const QString& fileName);

// The context as the analysis card shows it: each text at most kShownWords words and
// kShownCharacters characters, each list at most kShownItems items, anything cut ending in "…".
// The reveal pauses on every word, so a reply of thousands of words would otherwise play for
// minutes; what is stored stays whole.
inline constexpr int kShownWords = 24;
inline constexpr int kShownCharacters = 160;
inline constexpr int kShownItems = 12;
ExtractedContext shownContext(const ExtractedContext& context);

// "Detected: …", then "Sector: ", "Tone: ", "Topics: ", "Constraints: " when not empty, of the
// context as shown.
QStringList revealLines(const ExtractedContext& context);

} // namespace OnboardingRequests

} // namespace zered
