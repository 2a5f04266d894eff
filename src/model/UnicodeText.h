#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// Text rules shared by the parsers of outside text. "Character" here means a user-perceived
// character (an extended grapheme cluster), so a quote or a brace followed by a combining mark
// is not a quote or a brace.
namespace zered::unicode {

// Tab or a Unicode space separator (general category Zs); line breaks are not spaces here.
bool isSpace(QChar c);

// The pieces of `text` between separators, empty ones included: "a,,b" gives "a", "", "b" and
// an empty text gives one empty piece.
QList<QStringView> split(QStringView text, bool (*isSeparator)(QChar));

// Removes spaces (as above) from both ends.
QString trimmed(QStringView text);

// Deletes every "?".
QString withoutQuestionMarks(QStringView text);

qsizetype characterCount(QStringView text);

// The first `count` characters of `text` (all of it when it has fewer).
QString leftCharacters(QStringView text, qsizetype count);

// Whether position `pos` (0..size) falls between two characters of `text`.
bool isCharacterBoundary(QStringView text, qsizetype pos);

// Whether the printable ASCII code unit at `pos` is a character on its own. Decided from its
// neighbours only, which is exact for printable ASCII and keeps scans of long texts linear.
bool isStandaloneAscii(QStringView text, qsizetype pos);

// First position at or after `from` where the printable ASCII `c` stands as a character of its
// own, or -1.
qsizetype indexOfCharacter(QStringView text, char16_t c, qsizetype from = 0);

// Whether `text` starts with the characters of `prefix` (the match must end on a character
// boundary of `text`).
bool startsWithCharacters(QStringView text, QStringView prefix);

} // namespace zered::unicode
