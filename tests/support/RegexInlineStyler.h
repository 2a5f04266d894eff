#pragma once

#include "conversation/MarkdownText.h"

#include <QRegularExpression>

// The inline styler written directly as the two patterns it follows, looked for again in the
// rest of the text after every run: slow on long lines, but plainly right, so the fast styler
// is checked against it.
inline QList<zered::StyledRun> regexStyledText(const QString& text)
{
    using zered::StyledRun;
    const QString notLineBreak = QStringLiteral("[^\\n\\x{0B}\\f\\r\\x{85}\\x{2028}\\x{2029}]");
    static const QRegularExpression boldRun(QStringLiteral("\\*\\*(%1+?)\\*\\*").arg(notLineBreak));
    static const QRegularExpression italicRun(QStringLiteral("\\*(%1+?)\\*").arg(notLineBreak));
    QList<StyledRun> runs;
    const auto append = [&](QString t, StyledRun::Style style) {
        if (!t.isEmpty())
            runs.append({std::move(t), style});
    };
    QString rest = text;
    while (!rest.isEmpty()) {
        QRegularExpressionMatch m = boldRun.match(rest);
        QString marker = QStringLiteral("**");
        StyledRun::Style style = StyledRun::Style::Bold;
        if (!m.hasMatch()) {
            m = italicRun.match(rest);
            marker = QStringLiteral("*");
            style = StyledRun::Style::Italic;
        }
        if (!m.hasMatch()) {
            append(rest, StyledRun::Style::Plain);
            break;
        }
        append(rest.left(m.capturedStart(0)), StyledRun::Style::Plain);
        append(m.captured(0).remove(marker), style);
        rest = rest.mid(m.capturedEnd(0));
    }
    return runs;
}
