#pragma once

#include <QString>

namespace zered::ButtonText {

// User text (a folder or document name, an answer's option) made fit for a button's setText:
// each "&" doubled, so that the button shows it as written and it never becomes a keyboard
// mnemonic ("R&D" would otherwise make Alt+D click the button).
QString escaped(const QString& text);
// What a button text shows: "&&" as "&", a lone "&" (a mnemonic mark) left out.
QString shown(const QString& buttonText);

} // namespace zered::ButtonText
