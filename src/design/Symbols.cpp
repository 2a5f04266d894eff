#include "design/Symbols.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

namespace zered::Symbols {

const QHash<QString, QString>& table()
{
    // Symbol name -> Phosphor icon file (regular weight unless the name ends in ".fill").
    static const QHash<QString, QString> t = {
        {QStringLiteral("xmark"), QStringLiteral("x")},
        {QStringLiteral("tray"), QStringLiteral("tray")},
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
    QPixmap pm(px, px);
    pm.fill(Qt::transparent);
    QSvgRenderer renderer(resourcePath(symbolName));
    if (renderer.isValid()) {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, px, px));
        // Tint: keep the icon's alpha, replace its colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(pm.rect(), color);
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

} // namespace zered::Symbols
