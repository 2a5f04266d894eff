#pragma once

#include "design/Shadow.h"
#include "design/TextView.h"
#include "model/VaultDocument.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

class QPainter;

namespace zered {

// One cell of the Vault grid: category symbol and file-kind badge, title and excerpt, up to three
// tags, category chip and creation date, on a white rounded card. Painted, not a widget: the
// grid's delegate draws the cards that are on screen (thousands of documents, a few cards).
class VaultCard
{
public:
    static constexpr qreal minimumHeight = 140;
    static constexpr qreal cornerRadius = 16;
    static constexpr int titleLineLimit = 2;
    static constexpr int excerptLineLimit = 3;
    static constexpr int visibleTagLimit = 3;

    // Lays the card out for a width.
    VaultCard(const VaultDocument& item, qreal width);

    qreal height() const { return height_; }
    // The card's shadow goes first, under every card, so that none falls on a neighbour.
    static void paintShadow(QPainter& painter, const QRectF& rect);
    // Blurs the shadow of a card of that size on a worker, ahead of its first paint.
    static void prepareShadow(const QRectF& rect);
    // The card in `rect` (its width should be the one it was laid out for).
    void paint(QPainter& painter, const QRectF& rect) const;

    // Names everything the painted card shows, for a cache of painted cards.
    static QString cacheKey(const VaultDocument& item, const QSize& size, qreal devicePixelRatio);

    // The fonts a card is drawn and measured with.
    static QList<QFont> drawingFonts();

    // The height only, without preparing what is painted.
    static qreal heightForWidth(const VaultDocument& item, qreal width);

    // "PDF", "IMG", "TXT" or "FILE" by case-sensitive substring tests, in that order.
    static QString fileKindLabel(const QString& mimeType);
    // What the card shows of a text, or none when it is absent, empty or the placeholder of
    // unread PDFs: its beginning, as much as three lines can ever hold (excerptUnits), which
    // lays out as the whole text would.
    static std::optional<QString> excerpt(const std::optional<PackedText>& contentText);
    static constexpr qsizetype excerptUnits = 4096;
    // The height of a card whose title takes `titleLines` lines (0 for none) and whose excerpt
    // takes `excerptLines` (0: none), by the card's own arithmetic, laying out no text: what a
    // grid of thousands of cards estimates before it measures the ones in sight.
    static qreal estimatedHeight(int titleLines, int excerptLines, bool hasTags);
    // Whether `text` holds the placeholder an imported PDF's content is stored as (no excerpt).
    static bool holdsPdfPlaceholder(const PackedText& text);
    // "#tag" for the first three tags as stored, then "+n" for the n others.
    static QStringList tagChipTexts(const QStringList& tags);
    // The category label as the footer chip shows it ("NOTE").
    static QString categoryChipText(VaultCategory category);
    // The creation date in the system locale's long form.
    static QString dateText(const QDateTime& createdAt);

private:
    VaultDocument item_;
    QColor accent_;
    TextView::Lines title_;
    TextView::Lines excerpt_;
    qreal height_ = minimumHeight;
};

} // namespace zered
