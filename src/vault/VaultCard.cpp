#include "vault/VaultCard.h"

#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Symbols.h"
#include "platform/LocaleDates.h"

#include <QByteArrayMatcher>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>

namespace zered {

namespace {
Shadow cardShadow()
{
    return Shadow{Color::withOpacity(Qt::black, 0.04), 12, QPointF(0, 4)};
}

constexpr qreal padding = 16;
constexpr qreal sectionSpacing = 14;
constexpr qreal textSpacing = 4;
constexpr qreal tagSpacing = 6;
constexpr qreal symbolPointSize = 18;
const QString pdfPlaceholder =
    QStringLiteral("(PDF content preview not yet available in this view)");

struct CardFonts
{
    QFont title = Fonts::instrumentSans(13, QFont::DemiBold);
    QFont excerpt = Fonts::instrumentSans(11);
    QFont badge = tracked(Fonts::instrumentSans(9, QFont::DemiBold));
    QFont tag = Fonts::instrumentSans(10, QFont::Medium);
    QFont date = Fonts::instrumentSans(9, QFont::Medium);

    static QFont tracked(QFont font)
    {
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        return font;
    }
};

const CardFonts& fonts()
{
    static const CardFonts instance;
    return instance;
}

// A one-line chip: text with padding on a capsule.
struct Chip
{
    QString text;
    const QFont* font;
    qreal horizontalPadding;

    qreal height() const { return QFontMetricsF(*font).height() + 6; }
    qreal naturalWidth() const
    {
        return QFontMetricsF(*font).horizontalAdvance(text) + 2 * horizontalPadding;
    }
    void paint(QPainter& p, const QRectF& rect, const QColor& textColor, const QColor& fill) const
    {
        p.fillPath(Glass::capsule(rect), fill);
        const QRectF inner = rect.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
        p.setFont(*font);
        p.setPen(textColor);
        p.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine,
                   QFontMetricsF(*font).elidedText(text, Qt::ElideRight, inner.width() + 0.5));
    }
};

Chip badgeChip(const QString& text)
{
    return {text, &fonts().badge, 7};
}
Chip categoryChip(const QString& text)
{
    return {text, &fonts().badge, 8};
}
Chip tagChip(const QString& text)
{
    return {text, &fonts().tag, 7};
}

qreal headerHeight()
{
    return std::max<qreal>(Symbols::boxSize(symbolPointSize),
                           badgeChip(QStringLiteral("PDF")).height());
}

qreal tagRowHeight()
{
    return tagChip(QStringLiteral("#")).height();
}

qreal footerHeight()
{
    return std::max(categoryChip(QStringLiteral("NOTE")).height(),
                    QFontMetricsF(fonts().date).height());
}

qreal cardHeight(qreal titleHeight, qreal excerptHeight, bool hasExcerpt, bool hasTags)
{
    qreal y = padding + headerHeight() + sectionSpacing + titleHeight;
    if (hasExcerpt)
        y += textSpacing + excerptHeight;
    y += sectionSpacing;
    if (hasTags)
        y += tagRowHeight() + sectionSpacing;
    y += footerHeight() + padding;
    return std::max(VaultCard::minimumHeight, y);
}

qreal contentWidth(qreal width)
{
    return std::max<qreal>(1, width - 2 * padding);
}

// Widths of the tag chips in a row of `available` points: when they do not all fit, the widest
// give way first (the overflow chip never does), as a row of equally flexible pieces shares room.
QList<qreal> tagWidths(const QList<Chip>& tags, qreal overflowWidth, qreal available)
{
    QList<qreal> widths;
    for (const Chip& chip : tags)
        widths.append(chip.naturalWidth());
    const qreal spacing = tagSpacing * qreal(tags.size() - (overflowWidth > 0 ? 0 : 1));
    const qreal room = available - spacing - overflowWidth;
    qreal total = 0;
    for (qreal w : widths)
        total += w;
    if (total <= room || widths.isEmpty())
        return widths;
    QList<qreal> sorted = widths;
    std::sort(sorted.begin(), sorted.end());
    qreal cap = std::max<qreal>(0, room / qreal(sorted.size()));
    qreal used = 0;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const qreal share = (room - used) / qreal(sorted.size() - i);
        if (sorted[i] > share) {
            cap = std::max<qreal>(0, share);
            break;
        }
        used += sorted[i];
    }
    for (qreal& w : widths)
        w = std::min(w, cap);
    return widths;
}

} // namespace

QString VaultCard::fileKindLabel(const QString& mimeType)
{
    if (mimeType.contains(QLatin1String("pdf")))
        return QStringLiteral("PDF");
    if (mimeType.contains(QLatin1String("image")))
        return QStringLiteral("IMG");
    if (mimeType.contains(QLatin1String("text")))
        return QStringLiteral("TXT");
    return QStringLiteral("FILE");
}

std::optional<QString> VaultCard::excerpt(const std::optional<PackedText>& contentText)
{
    if (!contentText || contentText->isEmpty() || holdsPdfPlaceholder(*contentText))
        return std::nullopt;
    return contentText->left(excerptUnits);
}

bool VaultCard::holdsPdfPlaceholder(const PackedText& text)
{
    // The matcher's table is made once, not at every search; the packed bytes are searched as
    // they are.
    static const QByteArrayMatcher placeholder(pdfPlaceholder.toUtf8());
    // A text shorter than the placeholder is not read: a grid of thousands of short notes asks
    // this of each of them.
    return text.utf8().size() >= placeholder.pattern().size() &&
           placeholder.indexIn(text.utf8()) >= 0;
}

QStringList VaultCard::tagChipTexts(const QStringList& tags)
{
    QStringList texts;
    for (qsizetype i = 0; i < std::min<qsizetype>(tags.size(), visibleTagLimit); ++i)
        texts.append(QLatin1Char('#') + tags[i]);
    if (tags.size() > visibleTagLimit)
        texts.append(QLatin1Char('+') + QString::number(tags.size() - visibleTagLimit));
    return texts;
}

QString VaultCard::categoryChipText(VaultCategory category)
{
    return category.displayName().toUpper();
}

QString VaultCard::dateText(const QDateTime& createdAt)
{
    return LocaleDates::longDate(createdAt);
}

QString VaultCard::cacheKey(const VaultDocument& item, const QSize& size, qreal devicePixelRatio)
{
    // The card shows at most three lines of the text: its beginning decides what is drawn.
    const QByteArray content = item.contentText ? item.contentText->utf8() : QByteArray();
    const size_t text =
        qHashMulti(0, item.title,
                   QByteArrayView(content.constData(), std::min(content.size(), excerptUnits * 3)),
                   content.size(), excerpt(item.contentText).has_value(), item.tags,
                   item.mimeType.value_or(QStringLiteral("\x01")), int(item.category),
                   item.createdAt.toMSecsSinceEpoch(), LocaleDates::longDate(item.createdAt));
    return QStringLiteral("vaultcard:%1:%2x%3@%4:%5")
        .arg(item.id.toString(QUuid::WithoutBraces))
        .arg(size.width())
        .arg(size.height())
        .arg(devicePixelRatio)
        .arg(text);
}

QList<QFont> VaultCard::drawingFonts()
{
    const CardFonts& f = fonts();
    return {f.title, f.excerpt, f.badge, f.tag, f.date};
}

qreal VaultCard::heightForWidth(const VaultDocument& item, qreal width)
{
    const qreal w = contentWidth(width);
    const qreal title = TextView::Lines::measure(item.title, fonts().title, w, titleLineLimit);
    const std::optional<QString> text = excerpt(item.contentText);
    const qreal excerptHeight =
        text ? TextView::Lines::measure(*text, fonts().excerpt, w, excerptLineLimit) : 0;
    return cardHeight(title, excerptHeight, text.has_value(), !item.tags.isEmpty());
}

qreal VaultCard::estimatedHeight(int titleLines, int excerptLines, bool hasTags)
{
    // Every height there can be, worked out once: blocks of whole lines do not depend on the
    // width, and the card's parts are measured in its fonts.
    static const auto heights = [] {
        std::array<std::array<std::array<qreal, 2>, excerptLineLimit + 1>, titleLineLimit + 1>
            all{};
        const auto lines = [](int n) {
            return n == 0 ? QString() : QStringLiteral("x\n").repeated(n).chopped(1);
        };
        for (int e = 0; e <= excerptLineLimit; ++e) {
            const qreal excerpt =
                TextView::Lines::measure(lines(e), fonts().excerpt, 1000, excerptLineLimit);
            for (int t = 0; t <= titleLineLimit; ++t) {
                const qreal title =
                    TextView::Lines::measure(lines(t), fonts().title, 1000, titleLineLimit);
                for (int tags = 0; tags < 2; ++tags)
                    all[t][e][tags] = cardHeight(title, excerpt, e > 0, tags == 1);
            }
        }
        return all;
    }();
    return heights[std::clamp(titleLines, 0, titleLineLimit)]
                  [std::clamp(excerptLines, 0, excerptLineLimit)][hasTags ? 1 : 0];
}

VaultCard::VaultCard(const VaultDocument& item, qreal width)
    : item_(item)
    , accent_(Color::hex(item.categoryColorHex()))
{
    const qreal w = contentWidth(width);
    title_ = TextView::Lines(item.title, fonts().title, w, titleLineLimit);
    const std::optional<QString> text = excerpt(item.contentText);
    if (text)
        excerpt_ = TextView::Lines(*text, fonts().excerpt, w, excerptLineLimit);
    height_ =
        cardHeight(title_.height(), excerpt_.height(), text.has_value(), !item.tags.isEmpty());
}

void VaultCard::paintShadow(QPainter& painter, const QRectF& rect)
{
    Glass::paintShadow(painter, Glass::roundedRect(rect, cornerRadius), cardShadow());
}

void VaultCard::prepareShadow(const QRectF& rect)
{
    Glass::prepareShadow(Glass::roundedRect(rect, cornerRadius), cardShadow().radius);
}

void VaultCard::paint(QPainter& p, const QRectF& rect) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QPainterPath shape = Glass::roundedRect(rect, cornerRadius);
    p.fillPath(shape, Qt::white);
    Glass::paintInnerBorder(p, shape, Color::zeredLightGray(), 1);

    const qreal left = rect.left() + padding;
    const qreal right = rect.right() - padding;
    const qreal width = right - left;
    qreal y = rect.top() + padding;

    // Header: category symbol, file-kind badge at the trailing edge.
    const qreal header = headerHeight();
    const int box = Symbols::boxSize(symbolPointSize);
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    p.drawPixmap(QPointF(left, y + (header - box) / 2),
                 Symbols::glyph(item_.category.iconName(), accent_, symbolPointSize,
                                Symbols::Weight::semibold, dpr));
    if (item_.mimeType) {
        const Chip badge = badgeChip(fileKindLabel(*item_.mimeType));
        const qreal w = std::min(badge.naturalWidth(), width);
        badge.paint(p, QRectF(right - w, y + (header - badge.height()) / 2, w, badge.height()),
                    Color::zeredTextPrimary(), Color::withOpacity(accent_, 0.25));
    }
    y += header + sectionSpacing;

    // Title and excerpt.
    title_.draw(p, QPointF(left, y), Color::zeredTextPrimary());
    y += title_.height();
    if (excerpt_.lineCount() > 0) {
        y += textSpacing;
        excerpt_.draw(p, QPointF(left, y), Color::zeredTextSecondary());
        y += excerpt_.height();
    }
    y += sectionSpacing;

    // Tags.
    const QStringList chipTexts = tagChipTexts(item_.tags);
    if (!chipTexts.isEmpty()) {
        QList<Chip> tags;
        for (qsizetype i = 0; i < std::min<qsizetype>(item_.tags.size(), visibleTagLimit); ++i)
            tags.append(tagChip(chipTexts[i]));
        const bool overflows = item_.tags.size() > visibleTagLimit;
        const Chip more = tagChip(overflows ? chipTexts.constLast() : QString());
        const qreal moreWidth = overflows ? more.naturalWidth() : 0;
        const QList<qreal> widths = tagWidths(tags, moreWidth, width);
        const qreal h = tagRowHeight();
        qreal x = left;
        for (qsizetype i = 0; i < tags.size(); ++i) {
            tags[i].paint(p, QRectF(x, y, widths[i], h), Color::zeredTextPrimary(),
                          Color::withOpacity(Color::zeredAccentPink(), 0.18));
            x += widths[i] + tagSpacing;
        }
        if (overflows)
            more.paint(p, QRectF(x, y, moreWidth, h), Color::zeredTextSecondary(),
                       Color::withOpacity(Color::zeredLightGray(), 0.6));
        y += h + sectionSpacing;
    }

    // Footer: category chip, creation date at the trailing edge.
    const qreal footer = footerHeight();
    const Chip category = categoryChip(categoryChipText(item_.category));
    const QString date = dateText(item_.createdAt);
    const QFontMetricsF dateMetrics(fonts().date);
    const qreal dateWidth = std::min(dateMetrics.horizontalAdvance(date), width / 2);
    const qreal categoryWidth = std::min(category.naturalWidth(), width - dateWidth - 8);
    category.paint(
        p, QRectF(left, y + (footer - category.height()) / 2, categoryWidth, category.height()),
        Color::zeredTextPrimary(), Color::withOpacity(accent_, 0.3));
    p.setFont(fonts().date);
    p.setPen(Color::zeredGray());
    p.drawText(QRectF(right - dateWidth, y, dateWidth, footer), Qt::AlignRight | Qt::AlignVCenter,
               dateMetrics.elidedText(date, Qt::ElideRight, dateWidth + 0.5));
    p.restore();
}

} // namespace zered
