#include "design/Shadow.h"

#include "design/Compositor.h"
#include "design/GlassCaching.h"
#include "platform/PictureBands.h"
#include "platform/Workers.h"

#include <QCache>
#include <QFuture>
#include <QHash>
#include <QPainter>
#include <QVarLengthArray>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace zered {

QMargins Shadow::margins() const
{
    if (isNull())
        return {};
    const int blur = int(std::ceil(radius * 0.6));
    const int dx = int(std::ceil(std::abs(offset.x())));
    const int dy = int(std::ceil(std::abs(offset.y())));
    return {blur + (offset.x() < 0 ? dx : 0), blur + (offset.y() < 0 ? dy : 0),
            blur + (offset.x() > 0 ? dx : 0), blur + (offset.y() > 0 ? dy : 0)};
}

QMargins Shadow::fullMargins() const
{
    if (isNull())
        return {};
    const int blur = int(std::ceil(radius));
    const int dx = int(std::ceil(std::abs(offset.x())));
    const int dy = int(std::ceil(std::abs(offset.y())));
    return {blur + (offset.x() < 0 ? dx : 0), blur + (offset.y() < 0 ? dy : 0),
            blur + (offset.x() > 0 ? dx : 0), blur + (offset.y() > 0 ? dy : 0)};
}

namespace Glass {

namespace {
bool caching = true;

// The box of each of the blur's three passes along each axis: a pixel of the blurred picture
// depends on the pixels up to three boxes away.
int boxRadius(int blur)
{
    return std::max(1, blur / 3);
}

// Three box blurs approximate a Gaussian; the radius is split between them.
void boxBlurAlpha(QImage& image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    // Straight into the pixels: a scanLine() call per pixel costs more than the blur itself.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    std::vector<int> line(size_t(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            uchar* const start = horizontal ? bits + o * stride + 3 : bits + o * 4 + 3;
            const qsizetype step = horizontal ? 4 : stride;
            auto px = [&](int i) -> uchar& { return start[i * step]; };
            for (int i = 0; i < inner; ++i)
                line[size_t(i)] = px(i);
            int sum = 0;
            const int span = 2 * radius + 1;
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < inner) ? line[size_t(i)] : 0;
            for (int i = 0; i < inner; ++i) {
                px(i) = uchar(sum / span);
                const int add = i + radius + 1;
                const int sub = i - radius;
                sum += (add < inner ? line[size_t(add)] : 0) - (sub >= 0 ? line[size_t(sub)] : 0);
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}
} // namespace

void setCachingEnabled(bool enabled)
{
    caching = enabled;
}

bool cachingEnabled()
{
    return caching;
}

namespace {
// Room for the shadows of a few screens' pieces, a large card's and the splash's glow included.
constexpr int kShadowMaskCacheKB = 4 * 1024;
constexpr int kTintedShadowCacheKB = 8 * 1024;

QImage tinted(const QImage& mask, const QColor& color)
{
    // Widened by hand: Qt would split a large mask's conversion across its global pool, and the
    // first such split starts that pool's threads in the middle of a frame.
    QImage image;
    if (mask.format() == QImage::Format_Alpha8) {
        image = QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return image;
        image.setDevicePixelRatio(mask.devicePixelRatio());
        for (int y = 0; y < mask.height(); ++y) {
            const uchar* in = mask.constScanLine(y);
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < mask.width(); ++x)
                out[x] = QRgb(in[x]) << 24;
        }
    } else {
        image = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    QPainter tp(&image);
    tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tp.fillRect(image.rect(), color);
    return image;
}

// The shape filled black at `offset` in a picture of `size`, blurred.
QImage blurredMask(const QPainterPath& shape, const QPointF& offset, const QSize& size, int blur)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter ip(&image);
        ip.setRenderHint(QPainter::Antialiasing);
        ip.translate(offset);
        ip.fillPath(shape, Qt::black);
    }
    boxBlurAlpha(image, boxRadius(blur));
    return image;
}

QSize maskSize(const QRectF& bounds, int blur)
{
    return {int(std::ceil(bounds.width())) + 2 * blur, int(std::ceil(bounds.height())) + 2 * blur};
}

QPointF maskOffset(const QRectF& bounds, int blur)
{
    return {blur - bounds.left(), blur - bounds.top()};
}

QImage blurredMask(const QPainterPath& shape, const QRectF& bounds, int blur)
{
    return blurredMask(shape, maskOffset(bounds, blur), maskSize(bounds, blur), blur);
}

// The blurred mask depends only on the shape relative to its bounds and on the radius.
QString maskKey(const QPainterPath& shape, qreal radius)
{
    const QRectF bounds = shape.boundingRect();
    size_t shapeHash = 0;
    for (int i = 0; i < shape.elementCount(); ++i) {
        const QPainterPath::Element e = shape.elementAt(i);
        shapeHash = qHashMulti(shapeHash, qRound((e.x - bounds.left()) * 4),
                               qRound((e.y - bounds.top()) * 4), int(e.type));
    }
    return QStringLiteral("%1r%2").arg(shapeHash).arg(radius);
}

// A shadow's picture with the long straight middle of its sides held once. The lines (columns
// for `across`, rows for `down`) from `start` on, `run` of them, are all equal, and only the
// first `kept` of them remain in the picture: a card's shadow then keeps its corners and short
// pieces of its sides, a tenth of the whole. Drawn, the kept lines are repeated over the run.
struct Fold
{
    int start = 0;
    int run = 0;
    int kept = 0;
};

struct KeptShadow
{
    QImage image;
    Fold across;
    Fold down;

    bool isFolded() const { return across.run > 0 || down.run > 0; }
    QSize wholeSize() const
    {
        return image.size() + QSize(across.run - across.kept, down.run - down.kept);
    }
    qsizetype cost() const { return image.sizeInBytes() / 1024 + 1; }
};

// The mask in `color`, folded as the mask is.
KeptShadow tintedShadow(const KeptShadow& mask, const QColor& color)
{
    return {tinted(mask.image, color), mask.across, mask.down};
}

// Long enough that a card's sides are drawn in a few pieces, short enough to be a small part.
constexpr int kFoldKept = 64;

// The longest stretch of equal lines, from `same` (whether line i equals line i - 1); none when
// folding it would save little.
Fold longestRun(const std::vector<char>& same)
{
    Fold best;
    const int n = int(same.size());
    for (int i = 1; i < n;) {
        if (!same[size_t(i)]) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && same[size_t(j)])
            ++j;
        if (j - i + 1 > best.run)
            best = {i - 1, j - i + 1, kFoldKept};
        i = j;
    }
    return best.run > 2 * kFoldKept ? best : Fold{};
}

// The picture without the lines [start + kept, start + run) of each fold: the lines left
// keep their places before the fold and move up by the lines taken out after it.
QImage foldedCopy(const QImage& whole, const Fold& across, const Fold& down)
{
    const int bytes = whole.depth() / 8;
    const QSize size(whole.width() - across.run + across.kept,
                     whole.height() - down.run + down.kept);
    QImage folded(size, whole.format());
    const qsizetype head =
        qsizetype(across.run ? across.start + across.kept : whole.width()) * bytes;
    const qsizetype tail = qsizetype(size.width()) * bytes - head;
    const qsizetype skipped = qsizetype(across.run - across.kept) * bytes;
    for (int y = 0; y < size.height(); ++y) {
        const int from = down.run && y >= down.start + down.kept ? y + down.run - down.kept : y;
        const uchar* in = whole.constScanLine(from);
        uchar* out = folded.scanLine(y);
        std::memcpy(out, in, size_t(head));
        if (tail > 0)
            std::memcpy(out + head, in + head + skipped, size_t(tail));
    }
    return folded;
}

// The run of equal lines that holds line `at`, as a fold.
Fold runAround(const std::vector<char>& same, int at)
{
    int start = at;
    while (start > 0 && same[size_t(start)])
        --start;
    int end = at + 1;
    while (end < int(same.size()) && same[size_t(end)])
        ++end;
    return {start, end - start, kFoldKept};
}

// Lines taken out of a mask before it was made: `extra` lines equal to line `at`.
struct Shortened
{
    int at = -1;
    int extra = 0;
};

// A mask (Alpha8, a byte a pixel) kept with its long equal lines folded; a mask made shorter
// gets back the lines taken out as part of the fold around them.
KeptShadow folded(QImage whole, Shortened shortAcross = {}, Shortened shortDown = {})
{
    const int w = whole.width();
    const int h = whole.height();
    std::vector<char> sameColumn(size_t(w), 1), sameRow(size_t(h), 1);
    if (w > 0)
        sameColumn[0] = 0;
    if (h > 0)
        sameRow[0] = 0;
    for (int y = 0; y < h; ++y) {
        const uchar* line = whole.constScanLine(y);
        for (int x = 1; x < w; ++x)
            if (line[x] != line[x - 1])
                sameColumn[size_t(x)] = 0;
        if (y > 0 && std::memcmp(line, whole.constScanLine(y - 1), size_t(w)))
            sameRow[size_t(y)] = 0;
    }
    const Fold across =
        shortAcross.extra ? runAround(sameColumn, shortAcross.at) : longestRun(sameColumn);
    const Fold down = shortDown.extra ? runAround(sameRow, shortDown.at) : longestRun(sameRow);
    // Lines taken out must come back inside a fold: none where they were taken out (an outline
    // the rasterizer did not draw alike all along) leaves no mask, and the whole one is made.
    if ((shortAcross.extra && across.run < kFoldKept) || (shortDown.extra && down.run < kFoldKept))
        return {};
    if (!across.run && !down.run)
        return {std::move(whole), {}, {}};
    KeptShadow kept{foldedCopy(whole, across, down), across, down};
    kept.across.run += shortAcross.extra;
    kept.down.run += shortDown.extra;
    return kept;
}

// Pieces of one axis of the whole picture: `length` lines at `to` come from `from` in the folded.
struct Piece
{
    int to;
    int from;
    int length;
};

QVarLengthArray<Piece, 16> pieces(int whole, const Fold& fold)
{
    QVarLengthArray<Piece, 16> out;
    if (!fold.run) {
        out.append({0, 0, whole});
        return out;
    }
    if (fold.start > 0)
        out.append({0, 0, fold.start});
    for (int done = 0; done < fold.run; done += fold.kept)
        out.append({fold.start + done, fold.start, std::min(fold.kept, fold.run - done)});
    const int after = whole - fold.start - fold.run;
    if (after > 0)
        out.append({fold.start + fold.run, fold.start + fold.kept, after});
    return out;
}

QImage unfolded(const KeptShadow& kept)
{
    if (!kept.isFolded())
        return kept.image;
    const QSize size = kept.wholeSize();
    const int bytes = kept.image.depth() / 8;
    QImage whole(size, kept.image.format());
    const auto columns = pieces(size.width(), kept.across);
    for (const Piece& rows : pieces(size.height(), kept.down)) {
        for (int r = 0; r < rows.length; ++r) {
            const uchar* in = kept.image.constScanLine(rows.from + r);
            uchar* out = whole.scanLine(rows.to + r);
            for (const Piece& c : columns)
                std::memcpy(out + qsizetype(c.to) * bytes, in + qsizetype(c.from) * bytes,
                            size_t(c.length) * size_t(bytes));
        }
    }
    return whole;
}

// Draws a kept shadow with its top left corner at `at`. A folded one is drawn in pieces, each
// at a whole-pixel offset from `at`, which lands every pixel where the whole picture would put
// it; under a scale or rotation the pieces would not meet, and the whole picture is drawn.
void drawKept(QPainter& p, const QPointF& at, const KeptShadow& kept)
{
    if (!kept.isFolded()) {
        p.drawImage(at, kept.image);
        return;
    }
    if (p.deviceTransform().type() > QTransform::TxTranslate) {
        p.drawImage(at, unfolded(kept));
        return;
    }
    // Each piece as a picture of its own over the kept pixels (a part of a picture, a source
    // rectangle, is placed by other rounding where it leaves the device), at the whole device
    // pixel where the whole picture would put it: a picture's place is rounded half away from
    // zero, so pieces placed at `at` plus their offsets could round the other way.
    const QTransform device = p.deviceTransform();
    const QPointF shift(device.dx(), device.dy());
    const QPointF origin =
        QPointF(QPoint(qRound(at.x() + shift.x()), qRound(at.y() + shift.y()))) - shift;
    const QSize size = kept.wholeSize();
    const int bytes = kept.image.depth() / 8;
    const auto columns = pieces(size.width(), kept.across);
    for (const Piece& rows : pieces(size.height(), kept.down)) {
        for (const Piece& c : columns) {
            const QImage piece(kept.image.constScanLine(rows.from) + qsizetype(c.from) * bytes,
                               c.length, rows.length, kept.image.bytesPerLine(),
                               kept.image.format());
            p.drawImage(origin + QPointF(c.to, rows.to), piece);
        }
    }
}

// The widest stretch along one axis that no point of the outline lies in and that only straight
// lines along the other axis cross: the straight middle of a card's sides. Every line of the
// filled shape across that stretch is alike, and so is every line of its blur away from the
// stretch's ends. Empty when the outline has none.
struct Stretch
{
    qreal from = 0;
    qreal to = 0;
};

Stretch straightStretch(const QPainterPath& shape, bool horizontal)
{
    const auto along = [horizontal](const QPointF& p) { return horizontal ? p.x() : p.y(); };
    const auto other = [horizontal](const QPointF& p) { return horizontal ? p.y() : p.x(); };
    const int n = shape.elementCount();
    std::vector<qreal> places;
    places.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        places.push_back(along(shape.elementAt(i)));
    std::sort(places.begin(), places.end());
    Stretch gap;
    for (size_t i = 1; i < places.size(); ++i)
        if (places[i] - places[i - 1] > gap.to - gap.from)
            gap = {places[i - 1], places[i]};
    if (gap.to <= gap.from)
        return {};
    // No point lies inside the gap: a piece of the outline either spans it or keeps out of it.
    const auto spans = [&](std::initializer_list<QPointF> points) {
        qreal low = along(*points.begin());
        qreal high = low;
        for (const QPointF& p : points) {
            low = std::min(low, along(p));
            high = std::max(high, along(p));
        }
        return low <= gap.from && high >= gap.to;
    };
    const auto straight = [&](const QPointF& a, const QPointF& b) {
        return !spans({a, b}) || other(a) == other(b);
    };
    QPointF start;
    QPointF previous;
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = shape.elementAt(i);
        if (e.isMoveTo()) {
            // A fill closes every outline.
            if (i > 0 && !straight(previous, start))
                return {};
            start = previous = e;
        } else if (e.isLineTo()) {
            if (!straight(previous, e))
                return {};
            previous = e;
        } else if (e.isCurveTo() && i + 2 < n) {
            const QPointF last = shape.elementAt(i + 2);
            if (spans({previous, e, shape.elementAt(i + 1), last}))
                return {};
            previous = last;
            i += 2;
        } else {
            return {};
        }
    }
    if (n > 0 && !straight(previous, start))
        return {};
    return gap;
}

KeptShadow alphaMask(const QPainterPath& shape, const QRectF& bounds, int blur)
{
    // A card's shadow is the same all along the straight middle of its sides: the mask is made
    // of the shape with most of that middle taken out, a fifth of the pixels of a window-sized
    // card, and what was taken out comes back as part of the fold.
    const QPointF offset = maskOffset(bounds, blur);
    QSize size = maskSize(bounds, blur);
    // Lines of the straight middle kept: the blur of those at either end reaches three boxes in,
    // and what it leaves alike is still long enough to fold.
    const int keep = 2 * kFoldKept + 6 * boxRadius(blur) + 4;
    QPainterPath shorter = shape;
    Shortened cuts[2];
    for (const bool horizontal : {true, false}) {
        const Stretch stretch = straightStretch(shorter, horizontal);
        const qreal shift = horizontal ? offset.x() : offset.y();
        // The whole pixels inside the stretch, a pixel clear of its ends.
        const int first = int(std::ceil(stretch.from + shift)) + 1;
        const int end = int(std::floor(stretch.to + shift)) - 1;
        const int extra = end - first - keep;
        if (stretch.to <= stretch.from || extra < kFoldKept)
            continue;
        for (int i = 0; i < shorter.elementCount(); ++i) {
            const QPainterPath::Element e = shorter.elementAt(i);
            if (horizontal && e.x >= stretch.to)
                shorter.setElementPositionAt(i, e.x - extra, e.y);
            else if (!horizontal && e.y >= stretch.to)
                shorter.setElementPositionAt(i, e.x, e.y - extra);
        }
        (horizontal ? size.rwidth() : size.rheight()) -= extra;
        cuts[horizontal ? 0 : 1] = {first + (end - extra - first) / 2, extra};
    }
    if (cuts[0].extra || cuts[1].extra) {
        KeptShadow kept = folded(PictureBands::converted(blurredMask(shorter, offset, size, blur),
                                                         QImage::Format_Alpha8),
                                 cuts[0], cuts[1]);
        if (!kept.image.isNull())
            return kept;
    }
    return folded(PictureBands::converted(blurredMask(shape, bounds, blur), QImage::Format_Alpha8));
}

// A mask made on a worker ahead of its first paint, tinted there too when its colour was known.
struct MaskAhead
{
    KeptShadow mask;
    std::optional<KeptShadow> tint;
    QRgba64 color{};
};

// Masks being blurred on workers ahead of their first paint; touched on the GUI thread only.
QHash<QString, QFuture<MaskAhead>>& masksAhead()
{
    static QHash<QString, QFuture<MaskAhead>> ahead;
    return ahead;
}

// A mask is black, so its alpha alone keeps it whole, in a quarter of the room.
QCache<QString, KeptShadow>& keptMasks()
{
    static QCache<QString, KeptShadow> masks(kShadowMaskCacheKB);
    return masks;
}

// A mask is tinted once per colour: a page's shadows are drawn again with every frame of
// anything that moves over them (a sheet, a tab's highlight, a frosted piece's backdrop).
// Bounded by bytes, and kept from its second use on: a fading piece's shadow, a new colour
// at each frame, would otherwise push out the shadows that are drawn again and again.
QCache<QString, KeptShadow>& tintedMasks()
{
    static QCache<QString, KeptShadow> tints(kTintedShadowCacheKB);
    return tints;
}

QCache<QString, bool>& tintedOnce()
{
    static QCache<QString, bool> once(256);
    return once;
}

QString tintPrefix(const QString& maskKey)
{
    return maskKey + u'c';
}

void drawShadow(QPainter& p, const QPainterPath& shape, const Shadow& shadow)
{
    if (shadow.isNull() || shape.isEmpty())
        return;
    const QRectF bounds = shape.boundingRect();
    const int blur = int(std::ceil(shadow.radius));
    const QPointF at = bounds.topLeft() + shadow.offset - QPointF(blur, blur);
    const QString key = maskKey(shape, shadow.radius);
    if (!cachingEnabled()) {
        // The plain way the kept tints are checked against: the whole mask, tinted at each paint.
        static QCache<QString, QImage> plainMasks(64);
        QImage* mask = plainMasks.object(key);
        if (!mask) {
            mask = new QImage(blurredMask(shape, bounds, blur));
            plainMasks.insert(key, mask);
        }
        p.drawImage(at, tinted(*mask, shadow.color));
        return;
    }
    KeptShadow* alpha = keptMasks().object(key);
    std::optional<KeptShadow> tintAhead;
    if (!alpha) {
        KeptShadow made;
        if (const auto ahead = masksAhead().find(key); ahead != masksAhead().end()) {
            MaskAhead result = ahead->takeResult();
            masksAhead().erase(ahead);
            made = std::move(result.mask);
            if (result.tint && result.color == shadow.color.rgba64())
                tintAhead = std::move(result.tint);
        } else {
            made = alphaMask(shape, bounds, blur);
        }
        auto* mask = new KeptShadow(std::move(made));
        if (mask->cost() > keptMasks().maxCost()) {
            drawKept(p, at, tintAhead ? *tintAhead : tintedShadow(*mask, shadow.color));
            delete mask;
            return;
        }
        keptMasks().insert(key, mask, mask->cost());
        alpha = mask;
    }
    const QString tintKey = tintPrefix(key) + QString::number(quint64(shadow.color.rgba64()), 16);
    if (const KeptShadow* hit = tintedMasks().object(tintKey)) {
        drawKept(p, at, *hit);
        return;
    }
    const bool ahead = tintAhead.has_value();
    auto* image =
        new KeptShadow(ahead ? std::move(*tintAhead) : tintedShadow(*alpha, shadow.color));
    const qsizetype cost = image->cost();
    drawKept(p, at, *image);
    // One tinted ahead is for a piece about to be drawn frame after frame (a sheet rising): kept
    // from its first paint. Others are kept at their second: a glow over a whole screen (the
    // splash's) is painted a few times and would only hold memory.
    if ((ahead || tintedOnce().remove(tintKey)) && cost <= tintedMasks().maxCost() / 4) {
        tintedMasks().insert(tintKey, image, cost);
    } else {
        if (!ahead)
            tintedOnce().insert(tintKey, new bool(true));
        delete image;
    }
}
} // namespace

namespace {
void prepareShadow(const QPainterPath& shape, qreal radius, std::optional<QColor> color)
{
    if (!cachingEnabled() || shape.isEmpty())
        return;
    const QString key = maskKey(shape, radius);
    if (masksAhead().contains(key) || keptMasks().contains(key))
        return;
    // Pieces sized again and again (a window dragged wider) leave masks that are never painted:
    // a few at most wait.
    if (masksAhead().size() >= 32) {
        masksAhead().begin()->cancel();
        masksAhead().erase(masksAhead().begin());
    }
    const QRectF bounds = shape.boundingRect();
    const int blur = int(std::ceil(radius));
    masksAhead().insert(key, QtConcurrent::run(Workers::pool(), [shape, bounds, blur, color] {
                            MaskAhead made{alphaMask(shape, bounds, blur), std::nullopt, {}};
                            if (color) {
                                made.tint = tintedShadow(made.mask, *color);
                                made.color = color->rgba64();
                            }
                            return made;
                        }));
}
} // namespace

void prepareShadow(const QPainterPath& shape, qreal radius)
{
    prepareShadow(shape, radius, std::nullopt);
}

void prepareShadow(const QPainterPath& shape, const Shadow& shadow)
{
    if (!shadow.isNull())
        prepareShadow(shape, shadow.radius, shadow.color);
}

void releaseShadow(const QPainterPath& shape, qreal radius)
{
    const QString key = maskKey(shape, radius);
    // A blur still running finishes on its worker and is then dropped with its future; one
    // still waiting for a worker is not made.
    if (const auto ahead = masksAhead().find(key); ahead != masksAhead().end()) {
        ahead->cancel();
        masksAhead().erase(ahead);
    }
    keptMasks().remove(key);
    const QString prefix = tintPrefix(key);
    for (const QString& tint : tintedMasks().keys())
        if (tint.startsWith(prefix))
            tintedMasks().remove(tint);
    for (const QString& tint : tintedOnce().keys())
        if (tint.startsWith(prefix))
            tintedOnce().remove(tint);
}

void paintShadow(QPainter& p, const QPainterPath& shape, const Shadow& shadow)
{
    if (blends(p))
        drawShadow(p, shape, shadow);
}

void paintShadow(QPainter& p, const QPainterPath& shape, const Shadow& shadow, const QWidget* onto)
{
    if (blends(onto))
        drawShadow(p, shape, shadow);
}

} // namespace Glass

} // namespace zered
