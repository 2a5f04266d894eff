#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

namespace zered {

// The application's fonts. Sizes are given in the design's points, which are logical pixels.
struct Fonts
{
    // The three bundled variable fonts, in registration order.
    static const QStringList& bundledFontFiles();
    // Registers every bundled file found in dir; a missing or unreadable file is skipped without
    // a word. Returns how many files were registered.
    static int registerBundledFonts(const QString& dir = QStringLiteral(":/fonts"));
    // Qt registers only the default instance of a variable font, so Medium and SemiBold would
    // draw as Regular and Bold would be synthesized. Fontconfig knows every named instance:
    // the bundled files are copied once to cacheDir (a real file is needed) and handed to it.
    // Qt reads fontconfig's list once, when its font database is first populated, so this must
    // run before that (main() calls it before the QApplication exists). A missing, unreadable or
    // unwritable file is skipped. Returns how many files fontconfig took; with any, Qt's
    // synthesized bold is turned off for the process (the instances have real weights).
    static int registerFontInstances(const QString& dir = QStringLiteral(":/fonts"),
                                     const QString& cacheDir = fontCacheDir());
    // ~/.cache/RudivUD/fonts
    static QString fontCacheDir();

    static QFont instrumentSans(qreal size, QFont::Weight weight = QFont::Normal);
    // The display face at QFont::Black ("HelveticaNowDisplay-Black") or, for any other weight,
    // Bold ("HelveticaNowDisplay-Bold"); with a tracking in points when not 0. That family is not
    // shipped: the bundled Bricolage Grotesque display cut stands in.
    static QFont display(qreal size, QFont::Weight weight, qreal tracking = 0);
    // The family that named() draws with, as registered from the bundled file.
    static QString displayFamilyName();
    static QFont system(qreal size, QFont::Weight weight = QFont::Normal);
    static QFont monospaced(qreal size, QFont::Weight weight = QFont::Normal);
    // The system font at a size with the colour emoji face first, so "⚡️" draws in colour
    // rather than as the text glyph of the first font that has the character.
    static QFont colorEmoji(qreal size);
    // The font with a letter spacing in points (the design's tracking).
    static QFont tracked(QFont font, qreal tracking);

    // Loads the fonts a screen is about to draw with, one font per turn of the event loop, so
    // that the screen's build does not: Qt opens a face and makes its engine the first time a
    // font is measured, and keeps them per thread, so this runs on the GUI thread. Returns at
    // once; nothing is left running once the last one is loaded.
    static void prepare(const QList<QFont>& fonts);
    // The same once all is at rest (a font loaded costs a frame of anything moving), for a
    // screen a click away; each font once a process.
    static void prepareAtRest(const QList<QFont>& fonts);
    // How many of the fonts handed to prepare() are still waiting for their turn.
    static qsizetype pendingPreparation();
};

} // namespace zered
