#pragma once

namespace zered {

// What a screen reader reads of every QPlainTextEdit of the app: its text, caret, selection and
// the place of each character, as Qt's own reader gives them, but answered from the document
// within its bounds. Qt's reader looks one character past the end whenever it is asked where the
// character at the caret is drawn and the caret ends the text (after each keystroke of a prompt
// typed at its end, and once the bar has sent and emptied it), and writes a QTextCursor warning
// to the log every time.
namespace PlainTextAccessible {

// Makes the app's plain text editors read this way from now on; once is enough, more is harmless.
void install();

} // namespace PlainTextAccessible

} // namespace zered
