#include "design/Fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <cmath>

namespace zered {

namespace {
QFont sized(QFont font, qreal size)
{
    font.setPixelSize(qMax(1, int(std::lround(size))));
    return font;
}
} // namespace

const QStringList& Fonts::bundledFontFiles()
{
    static const QStringList files = {
        QStringLiteral("BricolageGrotesque-VariableFont_opsz,wdth,wght.ttf"),
        QStringLiteral("InstrumentSans-VariableFont_wdth,wght.ttf"),
        QStringLiteral("InstrumentSans-Italic-VariableFont_wdth,wght.ttf"),
    };
    return files;
}

int Fonts::registerBundledFonts(const QString& dir)
{
    int registered = 0;
    for (const QString& name : bundledFontFiles()) {
        const QString path = dir + QLatin1Char('/') + name;
        if (!QFile::exists(path))
            continue;
        if (QFontDatabase::addApplicationFont(path) >= 0)
            ++registered;
    }
    return registered;
}

QFont Fonts::instrumentSans(qreal size, QFont::Weight weight)
{
    QFont f(QStringLiteral("Instrument Sans"));
    f.setWeight(weight);
    return sized(f, size);
}

QFont Fonts::named(const QString& faceName, qreal size)
{
    QFont f(QStringLiteral("Bricolage Grotesque"));
    if (faceName.endsWith(QLatin1String("-Black")))
        f.setWeight(QFont::ExtraBold);
    else if (faceName.endsWith(QLatin1String("-Bold")))
        f.setWeight(QFont::Bold);
    else if (faceName.endsWith(QLatin1String("-Medium")))
        f.setWeight(QFont::Medium);
    return sized(f, size);
}

QFont Fonts::system(qreal size, QFont::Weight weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setWeight(weight);
    return sized(f, size);
}

QFont Fonts::monospaced(qreal size, QFont::Weight weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setWeight(weight);
    return sized(f, size);
}

} // namespace zered
