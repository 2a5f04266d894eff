#include "design/ButtonText.h"

namespace zered::ButtonText {

QString escaped(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&&"));
    return out;
}

QString shown(const QString& buttonText)
{
    QString out;
    out.reserve(buttonText.size());
    for (qsizetype i = 0; i < buttonText.size(); ++i) {
        const QChar c = buttonText[i];
        if (c != QLatin1Char('&')) {
            out.append(c);
            continue;
        }
        // "&&" is one "&"; a lone "&" marks the mnemonic and is not drawn.
        if (i + 1 < buttonText.size() && buttonText[i + 1] == QLatin1Char('&')) {
            out.append(c);
            ++i;
        }
    }
    return out;
}

} // namespace zered::ButtonText
