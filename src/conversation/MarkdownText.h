#pragma once

#include "design/StyledRun.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zered {

// One block of the small Markdown subset that notes are written in.
struct MarkdownBlock
{
    enum class Kind { Header, Bullet, Checkbox, NumberedItem, Text, Divider };

    Kind kind = Kind::Text;
    QString text;  // not trimmed again after its marker; empty for a divider
    int level = 0; // header: 1 to 3
    bool checked = false;
    qint64 number = 0; // numbered item: 0 when the digits do not fit
    int line = -1;     // index of the source line in the text split at each line feed

    bool operator==(const MarkdownBlock&) const = default;
};

// The blocks of a text: one per line that is not blank, in order. Anything outside the subset
// is a text block holding the line as written.
QList<MarkdownBlock> parseMarkdown(const QString& content);

// The inline runs of a line: "**bold**" first, anywhere in the rest of the line, then "*italic*";
// everything else, markup characters included, is plain text as written.
QList<StyledRun> styledText(const QString& text);

// The text with the checkbox on line `line` set to ticked or unticked: only that line's leading
// marker changes (a "[x]" inside the task text stays), lines are joined with line feeds again.
// None when that line is not a checkbox line.
std::optional<QString> toggleCheckbox(const QString& content, int line, bool ticked);

} // namespace zered
