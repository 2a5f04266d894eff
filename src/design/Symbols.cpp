#include "design/Symbols.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <cmath>

namespace zered::Symbols {

const QHash<QString, QString>& table()
{
    // Symbol name -> Phosphor icon file under resources/symbols/ (without ".svg"). Names ending in
    // ".fill" take the fill weight ("-fill" files), every other name the regular weight.
    static const QHash<QString, QString> t = {
        {QStringLiteral("apple.logo"), QStringLiteral("apple-logo-fill")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("arrow-clockwise")},
        {QStringLiteral("arrow.down"), QStringLiteral("arrow-down")},
        {QStringLiteral("arrow.down.right.and.arrow.up.left"), QStringLiteral("arrows-in-simple")},
        {QStringLiteral("arrow.left"), QStringLiteral("arrow-left")},
        {QStringLiteral("arrow.right"), QStringLiteral("arrow-right")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("arrows-clockwise")},
        {QStringLiteral("arrow.trianglehead.2.counterclockwise.rotate.90"),
         QStringLiteral("arrows-counter-clockwise")},
        {QStringLiteral("arrow.up"), QStringLiteral("arrow-up")},
        {QStringLiteral("arrow.up.doc.fill"), QStringLiteral("file-arrow-up-fill")},
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("arrows-out-simple")},
        {QStringLiteral("arrow.up.right"), QStringLiteral("arrow-up-right")},
        {QStringLiteral("banknote"), QStringLiteral("money")},
        {QStringLiteral("bolt.fill"), QStringLiteral("lightning-fill")},
        {QStringLiteral("bookmark"), QStringLiteral("bookmark-simple")},
        {QStringLiteral("brain"), QStringLiteral("brain")},
        {QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("chats")},
        {QStringLiteral("building.2"), QStringLiteral("buildings")},
        {QStringLiteral("calendar"), QStringLiteral("calendar-blank")},
        {QStringLiteral("camera.fill"), QStringLiteral("camera-fill")},
        {QStringLiteral("cart.badge.questionmark"), QStringLiteral("shopping-cart")},
        {QStringLiteral("chart.bar.xaxis.ascending"), QStringLiteral("chart-bar")},
        {QStringLiteral("checkmark"), QStringLiteral("check")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("check-circle-fill")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("seal-check-fill")},
        {QStringLiteral("chevron.down"), QStringLiteral("caret-down")},
        {QStringLiteral("chevron.left"), QStringLiteral("caret-left")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("code")},
        {QStringLiteral("chevron.right"), QStringLiteral("caret-right")},
        {QStringLiteral("chevron.up"), QStringLiteral("caret-up")},
        {QStringLiteral("clock.fill"), QStringLiteral("clock-fill")},
        {QStringLiteral("cloud.download.fill"), QStringLiteral("cloud-arrow-down-fill")},
        {QStringLiteral("doc"), QStringLiteral("file")},
        {QStringLiteral("doc.fill"), QStringLiteral("file-fill")},
        {QStringLiteral("doc.on.clipboard"), QStringLiteral("clipboard-text")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("copy")},
        {QStringLiteral("doc.richtext"), QStringLiteral("file-text")},
        {QStringLiteral("doc.text.fill"), QStringLiteral("file-text-fill")},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("file-magnifying-glass")},
        {QStringLiteral("envelope"), QStringLiteral("envelope-simple")},
        {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("warning-circle-fill")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("warning")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning-fill")},
        {QStringLiteral("figure.stand"), QStringLiteral("person-simple")},
        {QStringLiteral("flame.fill"), QStringLiteral("flame-fill")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("folder.badge.plus"), QStringLiteral("folder-plus")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder-fill")},
        {QStringLiteral("forward.fill"), QStringLiteral("fast-forward-fill")},
        {QStringLiteral("gearshape"), QStringLiteral("gear")},
        {QStringLiteral("globe"), QStringLiteral("globe")},
        {QStringLiteral("key.fill"), QStringLiteral("key-fill")},
        {QStringLiteral("keyboard"), QStringLiteral("keyboard")},
        {QStringLiteral("lightbulb.fill"), QStringLiteral("lightbulb-fill")},
        {QStringLiteral("list.bullet.rectangle.fill"), QStringLiteral("list-bullets-fill")},
        {QStringLiteral("lock"), QStringLiteral("lock")},
        {QStringLiteral("lock.rotation"), QStringLiteral("lock-key")},
        {QStringLiteral("lock.shield.fill"), QStringLiteral("shield-check-fill")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("magnifying-glass")},
        {QStringLiteral("mic"), QStringLiteral("microphone")},
        {QStringLiteral("mic.fill"), QStringLiteral("microphone-fill")},
        {QStringLiteral("note.text"), QStringLiteral("note")},
        {QStringLiteral("paperclip"), QStringLiteral("paperclip")},
        {QStringLiteral("paperclip.badge.ellipsis"), QStringLiteral("paperclip-horizontal")},
        {QStringLiteral("pencil"), QStringLiteral("pencil-simple")},
        {QStringLiteral("pencil.and.list.clipboard"), QStringLiteral("note-pencil")},
        {QStringLiteral("person.2.slash"), QStringLiteral("user-switch")},
        {QStringLiteral("person.circle"), QStringLiteral("user-circle")},
        {QStringLiteral("photo"), QStringLiteral("image")},
        {QStringLiteral("photo.fill"), QStringLiteral("image-fill")},
        {QStringLiteral("plus"), QStringLiteral("plus")},
        {QStringLiteral("plus.circle.fill"), QStringLiteral("plus-circle-fill")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("question")},
        {QStringLiteral("rectangle.portrait.and.arrow.right"), QStringLiteral("sign-out")},
        {QStringLiteral("scope"), QStringLiteral("crosshair")},
        {QStringLiteral("sidebar.left"), QStringLiteral("sidebar-simple")},
        {QStringLiteral("sparkles"), QStringLiteral("sparkle")},
        {QStringLiteral("speaker.wave.2.fill"), QStringLiteral("speaker-high-fill")},
        {QStringLiteral("square.stack.3d.up"), QStringLiteral("stack")},
        {QStringLiteral("stop.fill"), QStringLiteral("stop-fill")},
        {QStringLiteral("tag"), QStringLiteral("tag")},
        {QStringLiteral("text.alignleft"), QStringLiteral("text-align-left")},
        {QStringLiteral("text.bubble"), QStringLiteral("chat-text")},
        {QStringLiteral("text.word.spacing"), QStringLiteral("text-aa")},
        {QStringLiteral("timer"), QStringLiteral("timer")},
        {QStringLiteral("trash"), QStringLiteral("trash")},
        {QStringLiteral("trash.fill"), QStringLiteral("trash-fill")},
        {QStringLiteral("tray"), QStringLiteral("tray")},
        {QStringLiteral("tray.full"), QStringLiteral("archive")},
        {QStringLiteral("wand.and.stars"), QStringLiteral("magic-wand")},
        {QStringLiteral("waveform.path"), QStringLiteral("waveform")},
        {QStringLiteral("wrench.and.screwdriver"), QStringLiteral("wrench")},
        {QStringLiteral("xmark"), QStringLiteral("x")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("x-circle-fill")},
    };
    return t;
}

QString resourcePath(const QString& symbolName)
{
    const auto it = table().find(symbolName);
    if (it == table().end())
        return {};
    return QStringLiteral(":/symbols/") + it.value() + QStringLiteral(".svg");
}

bool has(const QString& symbolName)
{
    const QString path = resourcePath(symbolName);
    return !path.isEmpty() && QFile::exists(path);
}

QPixmap pixmap(const QString& symbolName, const QColor& color, qreal size, qreal dpr)
{
    const int px = qMax(1, int(std::ceil(size * dpr)));
    // Views ask for the same few icons on every repaint; parsing the SVG each time would show.
    const QString key =
        QStringLiteral("zered-symbol:%1:%2:%3").arg(symbolName).arg(color.rgba()).arg(px);
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        pm = QPixmap(px, px);
        pm.fill(Qt::transparent);
        const QString path = resourcePath(symbolName);
        if (!path.isEmpty()) {
            QSvgRenderer renderer(path);
            if (renderer.isValid()) {
                QPainter p(&pm);
                p.setRenderHint(QPainter::Antialiasing);
                renderer.render(&p, QRectF(0, 0, px, px));
                // Tint: keep the icon's alpha, replace its colour.
                p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                p.fillRect(pm.rect(), color);
            }
        }
        QPixmapCache::insert(key, pm);
    }
    pm.setDevicePixelRatio(dpr);
    return pm;
}

int boxSize(qreal pointSize)
{
    return qMax(1, int(std::lround(pointSize * 1.25)));
}

QString resourcePath(const QString& symbolName, Weight weight)
{
    const QString regular = resourcePath(symbolName);
    if (regular.isEmpty() || weight == Weight::regular || weight == Weight::medium ||
        symbolName.endsWith(QLatin1String(".fill")))
        return regular;
    const QString bold = regular.chopped(4) + QStringLiteral("-bold.svg");
    return QFile::exists(bold) ? bold : regular;
}

QPixmap glyph(const QString& symbolName, const QColor& color, qreal pointSize, Weight weight,
              qreal dpr)
{
    const int box = boxSize(pointSize);
    const int px = qMax(1, int(std::ceil(box * dpr)));
    const QString path = resourcePath(symbolName, weight);
    const QString key = QStringLiteral("zered-glyph:%1:%2:%3").arg(path).arg(color.rgba()).arg(px);
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        pm = QPixmap(px, px);
        pm.fill(Qt::transparent);
        if (!path.isEmpty()) {
            QSvgRenderer renderer(path);
            if (renderer.isValid()) {
                // The icons are drawn on a 256 grid with a blank rim; the bold strokes reach 12.
                renderer.setViewBox(QRectF(12, 12, 232, 232));
                QPainter p(&pm);
                p.setRenderHint(QPainter::Antialiasing);
                renderer.render(&p, QRectF(0, 0, px, px));
                p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                p.fillRect(pm.rect(), color);
            }
        }
        QPixmapCache::insert(key, pm);
    }
    pm.setDevicePixelRatio(dpr);
    return pm;
}

QIcon icon(const QString& symbolName, const QColor& color, qreal size)
{
    QIcon ic;
    ic.addPixmap(pixmap(symbolName, color, size, 1.0));
    ic.addPixmap(pixmap(symbolName, color, size, 2.0));
    return ic;
}

void drawCentered(QPainter& painter, const QString& symbolName, const QPointF& center,
                  qreal pointSize, const QColor& color, QFont::Weight weight)
{
    const Weight symbolWeight = weight >= QFont::Bold       ? Weight::bold
                                : weight >= QFont::DemiBold ? Weight::semibold
                                : weight >= QFont::Medium   ? Weight::medium
                                                            : Weight::regular;
    const qreal box = boxSize(pointSize);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = glyph(symbolName, color, pointSize, symbolWeight, dpr);
    painter.drawPixmap(QRectF(center.x() - box / 2, center.y() - box / 2, box, box), pixmap,
                       QRectF(pixmap.rect()));
}

} // namespace zered::Symbols
