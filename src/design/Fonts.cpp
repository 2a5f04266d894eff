#include "design/Fonts.h"

#include "design/AnimationActivity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QResource>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <cstring>

#include <fontconfig/fontconfig.h>

namespace zered {

namespace {
QFont sized(QFont font, qreal size)
{
    font.setPixelSize(qMax(1, int(std::lround(size))));
    return font;
}

QList<QFont>& waitingFonts()
{
    static QList<QFont> fonts;
    return fonts;
}

// Measuring a short string makes the font's engine and shapes with it, as a label's size hint
// would; the cache keeps the engine for the screen that follows. The arrow that ends many of the
// buttons' texts is in none of the bundled faces: its fallback face is found and opened now too.
void loadNextFont()
{
    QList<QFont>& waiting = waitingFonts();
    if (waiting.isEmpty())
        return;
    const QFontMetricsF metrics(waiting.takeFirst());
    (void)metrics.horizontalAdvance(QStringLiteral("Aa0\u2192"));
    if (!waiting.isEmpty())
        QMetaObject::invokeMethod(QCoreApplication::instance(), &loadNextFont,
                                  Qt::QueuedConnection);
}

// The display family as the registered file names it: the bundled variable file calls its
// default instance "Bricolage Grotesque 96pt ExtraBold", so asking for the plain family name
// would silently fall back to a system face.
QString& displayFamily()
{
    static QString family = QStringLiteral("Bricolage Grotesque");
    return family;
}

// The bundled files that fontconfig took from a copy on disk this run, by their bundled path.
QHash<QString, QString>& copiesOnDisk()
{
    static QHash<QString, QString> copies;
    return copies;
}

// Leaves an identical copy alone, so the cache is written once and fontconfig's own cache of
// the file stays valid across launches.
bool cacheCopy(const QString& source, const QString& target)
{
    // Each launch compares the copy with the bundled file: a bundled file stored whole is read
    // where it lies, and the copy through a mapping, so neither is copied into memory for it.
    const QResource bundled(source);
    QByteArray data;
    if (bundled.isValid() && bundled.compressionAlgorithm() == QResource::NoCompression) {
        data = QByteArray::fromRawData(reinterpret_cast<const char*>(bundled.data()),
                                       qsizetype(bundled.size()));
    } else {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        data = in.readAll();
    }
    if (data.isEmpty())
        return false;
    QFile existing(target);
    if (existing.size() == data.size() && existing.open(QIODevice::ReadOnly)) {
        const uchar* mapped = existing.map(0, data.size());
        if (mapped ? std::memcmp(mapped, data.constData(), size_t(data.size())) == 0
                   : existing.readAll() == data)
            return true;
    }
    existing.close();
    // Written aside and renamed, so two launches at once never see half a file.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
        return false;
    return out.commit();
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
        QString path = dir + QLatin1Char('/') + name;
        if (!QFile::exists(path))
            continue;
        // Qt keeps a bundled file's bytes in memory for as long as it is registered, while a file
        // on disk is mapped, and shared with fontconfig's registration of the same copy.
        if (const QString copy = copiesOnDisk().value(path); !copy.isEmpty() && QFile::exists(copy))
            path = copy;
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

QString Fonts::fontCacheDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/RudivUD/fonts");
}

int Fonts::registerFontInstances(const QString& dir, const QString& cacheDir)
{
    if (cacheDir.isEmpty() || !QDir().mkpath(cacheDir))
        return 0;
    const QStringList& names = bundledFontFiles();
    QStringList copied;
    for (const QString& name : names)
        if (cacheCopy(dir + QLatin1Char('/') + name, cacheDir + QLatin1Char('/') + name))
            copied.append(name);
    if (copied.isEmpty())
        return 0;
    // Fontconfig takes every font of the folder, so files an earlier version left there go;
    // a copy another launch is writing ("<name>.<suffix>" until renamed) stays.
    QDir cache(cacheDir);
    for (const QString& entry : cache.entryList(QDir::Files | QDir::Hidden)) {
        const bool ours = std::any_of(names.begin(), names.end(), [&entry](const QString& name) {
            return entry == name || entry.startsWith(name + QLatin1Char('.'));
        });
        if (!ours)
            cache.remove(entry);
    }
    // The folder, not its files one by one: fontconfig keeps what it read of a folder in its own
    // cache, valid until the folder changes, so a launch reads no font file to list the faces
    // of every named instance.
    const QByteArray path = QFile::encodeName(cacheDir);
    FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(path.constData()));
    // A damaged file simply gives no face: the faces tell which files fontconfig took.
    QSet<QString> taken;
    if (const FcFontSet* set = FcConfigGetFonts(nullptr, FcSetApplication)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                taken.insert(QFile::decodeName(reinterpret_cast<const char*>(file)));
        }
    }
    int registered = 0;
    for (const QString& name : std::as_const(copied)) {
        const QString copy = cache.filePath(name);
        if (!taken.contains(QDir::cleanPath(QFileInfo(copy).absoluteFilePath())) &&
            !taken.contains(QFileInfo(copy).canonicalFilePath()))
            continue;
        ++registered;
        copiesOnDisk().insert(dir + QLatin1Char('/') + name, copy);
    }
    // Qt emboldens a Bold request whenever the file's OS/2 weight class is below 700, and a
    // variable file carries its default instance's (400): the real Bold instance would be
    // thickened a second time. The instances carry their own weights, so no synthesis is needed.
    if (registered > 0 && !qEnvironmentVariableIsSet("QT_NO_SYNTHESIZED_BOLD"))
        qputenv("QT_NO_SYNTHESIZED_BOLD", "1");
    return registered;
}

QFont Fonts::instrumentSans(qreal size, QFont::Weight weight)
{
    QFont f(QStringLiteral("Instrument Sans"));
    f.setWeight(weight);
    return sized(f, size);
}

QFont Fonts::display(qreal size, QFont::Weight weight, qreal tracking)
{
    QFont f(displayFamily());
    // With the named instances registered the Bold and Black faces get their own weights.
    // Without them only the default instance exists, which is already the heavy display cut:
    // asking for a bold weight on top would have the glyphs emboldened a second time.
    // Black asks for the ExtraBold instance by its style name: at that weight the match would
    // otherwise be the file's unnamed default entry, which fontconfig also calls "Regular".
    if (QFontDatabase::styles(displayFamily()).contains(QStringLiteral("ExtraBold"))) {
        const bool black = weight == QFont::Black;
        f.setWeight(black ? QFont::ExtraBold : QFont::Bold);
        f.setStyleName(black ? QStringLiteral("ExtraBold") : QStringLiteral("Bold"));
    }
    f = sized(f, size);
    if (tracking != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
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

QFont Fonts::tracked(QFont font, qreal tracking)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

QFont Fonts::monospaced(qreal size, QFont::Weight weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setWeight(weight);
    return sized(f, size);
}

QFont Fonts::colorEmoji(qreal size)
{
    QFont font = system(size);
    font.setFamilies({QStringLiteral("Noto Color Emoji"), font.family()});
    return font;
}

void Fonts::prepare(const QList<QFont>& fonts)
{
    QList<QFont>& waiting = waitingFonts();
    const bool idle = waiting.isEmpty();
    waiting += fonts;
    if (idle && !waiting.isEmpty())
        QMetaObject::invokeMethod(QCoreApplication::instance(), &loadNextFont,
                                  Qt::QueuedConnection);
}

void Fonts::prepareAtRest(const QList<QFont>& fonts)
{
    static QSet<QString> asked;
    QList<QFont> fresh;
    for (const QFont& font : fonts) {
        if (!asked.contains(font.key())) {
            asked.insert(font.key());
            fresh.append(font);
        }
    }
    if (fresh.isEmpty())
        return;
    AnimationActivity& activity = AnimationActivity::shared();
    activity.whenSettled(&activity, [fresh] { prepare(fresh); });
}

qsizetype Fonts::pendingPreparation()
{
    return waitingFonts().size();
}

} // namespace zered
