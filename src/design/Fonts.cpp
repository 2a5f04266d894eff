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

// The display family as the registered file names it: the bundled variable file calls its
// default instance "Bricolage Grotesque 96pt ExtraBold", so asking for the plain family name
// would silently fall back to a system face.
QString& displayFamily()
{
    static QString family = QStringLiteral("Bricolage Grotesque");
    return family;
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
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0)
            continue;
        ++registered;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (name.startsWith(QLatin1String("BricolageGrotesque")) && !families.isEmpty())
            displayFamily() = families.first();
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
    Q_UNUSED(faceName)
    // Qt 6.4 registers only the default instance of a variable font, which for this file is
    // already the heavy display cut; asking for a bold weight on top would have the glyphs
    // emboldened a second time, so the Bold and Black faces share that one cut.
    QFont f(displayFamily());
    return sized(f, size);
}

QString Fonts::displayFamilyName()
{
    return displayFamily();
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
