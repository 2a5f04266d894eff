#include "dashboard/DocumentChips.h"

#include "dashboard/DashboardParts.h"
#include "design/ButtonText.h"
#include "design/Color.h"
#include "design/FlowLayout.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Labels.h"
#include "design/PacedAnimation.h"
#include "design/PillButton.h"
#include "design/Symbols.h"
#include "design/ZeredStrings.h"
#include "model/UnicodeText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace zered {

namespace DocumentChips {

const QList<QColor>& chipPalette()
{
    static const QList<QColor> palette{Color::zeredAccent(), Color::zeredAccentPink(),
                                       Color::zeredPeach(), Color::zeredLavender()};
    return palette;
}

QColor chipColor(const QString& id)
{
    qint64 sum = 0;
    for (const char32_t scalar : id.toUcs4())
        sum += scalar;
    return chipPalette()[int(sum % chipPalette().size())];
}

QString chipLabel(const DocumentReference& reference, const ResolvedTitles& resolvedTitles)
{
    const QString fetched = resolvedTitles.value(reference.id);
    if (!fetched.isEmpty())
        return fetched;
    if (!reference.title.isEmpty())
        return reference.title;
    return unicode::leftCharacters(reference.id, 6);
}

QString displayTitle(const DocumentReference& reference,
                     const std::optional<QString>& resolvedTitle)
{
    if (resolvedTitle && !resolvedTitle->isEmpty())
        return *resolvedTitle;
    if (!reference.title.isEmpty())
        return reference.title;
    return unicode::leftCharacters(reference.id, 8);
}

void openReferencedDocument(const DocumentReference& reference, const OpenDocument& action)
{
    const QUuid id = QUuid::fromString(reference.id);
    if (id.isNull() || !action)
        return;
    action(id);
}

} // namespace DocumentChips

namespace {

struct ChipMetrics
{
    qreal spacing;
    qreal symbolSize;
    Symbols::Weight symbolWeight;
    QFont font;
    QMarginsF padding;
    qreal hoveredBorder;
    qreal hoveredScale;
};

const ChipMetrics& metricsFor(DocumentChipButton::Style style)
{
    static const ChipMetrics compact{4,
                                     8,
                                     Symbols::Weight::semibold,
                                     Fonts::system(10, QFont::DemiBold),
                                     QMarginsF(7, 3, 7, 3),
                                     0.8,
                                     1.05};
    static const ChipMetrics full{5,
                                  9,
                                  Symbols::Weight::medium,
                                  Fonts::instrumentSans(11, QFont::Medium),
                                  QMarginsF(9, 5, 9, 5),
                                  1.0,
                                  1.02};
    return style == DocumentChipButton::Style::compact ? compact : full;
}

constexpr int compactMaxWidth = 130;

QFont chunkFont()
{
    return Fonts::instrumentSans(10, QFont::Medium);
}

} // namespace

DocumentChipButton::DocumentChipButton(Style style, const QString& title, const QColor& color,
                                       std::optional<qint64> chunksUsed, QWidget* parent)
    : QAbstractButton(parent)
    , style_(style)
    , title_(title)
    , color_(color)
    , chunksUsed_(chunksUsed)
    , animation_(new PacedAnimation(this))
{
    setText(ButtonText::escaped(title));
    setAccessibleName(title);
    setToolTip(title);
    setFocusPolicy(Qt::TabFocus);
    animation_->setDuration(150);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toReal();
        update();
    });
}

QString DocumentChipButton::chunkText() const
{
    if (style_ != Style::full || !chunksUsed_ || *chunksUsed_ < 1)
        return {};
    return QStringLiteral("•  ") + QString::number(*chunksUsed_);
}

QSize DocumentChipButton::sizeHint() const
{
    const ChipMetrics& m = metricsFor(style_);
    const qreal symbol = Symbols::boxSize(m.symbolSize);
    const QFontMetricsF fm(m.font);
    qreal width =
        m.padding.left() + symbol + m.spacing + fm.horizontalAdvance(title_) + m.padding.right();
    const QString chunks = chunkText();
    if (!chunks.isEmpty())
        width += m.spacing + QFontMetricsF(chunkFont()).horizontalAdvance(chunks);
    const qreal height = m.padding.top() + std::max(symbol, fm.height()) + m.padding.bottom();
    int w = int(std::ceil(width));
    if (style_ == Style::compact)
        w = std::min(w, compactMaxWidth);
    return {w, int(std::ceil(height))};
}

void DocumentChipButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    animateHover(true);
}

void DocumentChipButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    animateHover(false);
}

void DocumentChipButton::animateHover(bool hovered)
{
    hovered_ = hovered;
    animation_->stop();
    if (!Motion::isEnabled()) {
        progress_ = hovered ? 1.0 : 0.0;
        update();
        return;
    }
    animation_->setStartValue(progress_);
    animation_->setEndValue(hovered ? 1.0 : 0.0);
    animation_->start();
}

void DocumentChipButton::paintEvent(QPaintEvent*)
{
    const ChipMetrics& m = metricsFor(style_);
    const auto mix = [this](qreal from, qreal to) { return from + (to - from) * progress_; };
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Grown about the centre while hovered; the chip's rectangle has the room (it is drawn a
    // hair smaller at rest instead of overflowing its neighbours when grown).
    const qreal scale = mix(1.0, m.hoveredScale) / m.hoveredScale;
    const QRectF full(rect());
    const QRectF r(full.center().x() - full.width() * scale / 2,
                   full.center().y() - full.height() * scale / 2, full.width() * scale,
                   full.height() * scale);
    const QPainterPath shape = Glass::capsule(r);
    p.fillPath(shape, Color::withOpacity(color_, mix(0.18, 0.3)));
    Glass::paintInnerBorder(p, shape, Color::withOpacity(color_, mix(0.4, 0.65)),
                            mix(0.5, m.hoveredBorder));

    p.translate(r.topLeft());
    p.scale(scale, scale);
    const QRectF content = QRectF(QPointF(), full.size()).marginsRemoved(m.padding);
    const qreal symbolBox = Symbols::boxSize(m.symbolSize);
    const QPixmap glyph = Symbols::glyph(QStringLiteral("doc.fill"), color_, m.symbolSize,
                                         m.symbolWeight, devicePixelRatioF());
    p.drawPixmap(QPointF(content.left(), content.center().y() - symbolBox / 2), glyph);
    qreal x = content.left() + symbolBox + m.spacing;
    const QString chunks = chunkText();
    const qreal chunksWidth =
        chunks.isEmpty() ? 0 : QFontMetricsF(chunkFont()).horizontalAdvance(chunks);
    const qreal titleWidth = content.right() - x - (chunks.isEmpty() ? 0 : chunksWidth + m.spacing);
    p.setFont(m.font);
    p.setPen(Color::zeredTextPrimary());
    const QString shown =
        QFontMetricsF(m.font).elidedText(title_, Qt::ElideRight, titleWidth + 0.5);
    p.drawText(QRectF(x, content.top(), titleWidth, content.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    if (!chunks.isEmpty()) {
        p.setFont(chunkFont());
        p.setPen(Color::zeredGray());
        p.drawText(
            QRectF(content.right() - chunksWidth, content.top(), chunksWidth, content.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, chunks);
    }
}

// ---------------------------------------------------------------------------------------------

CompactDocChips::CompactDocChips(const QList<DocumentReference>& documents,
                                 const ResolvedTitles& resolvedTitles, OpenDocument onTap,
                                 QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    for (qsizetype i = 0; i < std::min<qsizetype>(3, documents.size()); ++i) {
        const DocumentReference reference = documents[i];
        auto* chip = new DocumentChipButton(
            DocumentChipButton::Style::compact, DocumentChips::chipLabel(reference, resolvedTitles),
            DocumentChips::chipColor(reference.id), std::nullopt, this);
        connect(chip, &QAbstractButton::clicked, this,
                [reference, onTap] { DocumentChips::openReferencedDocument(reference, onTap); });
        row->addWidget(chip);
    }
    if (documents.size() > 3) {
        overflow_ = QLatin1Char('+') + QString::number(documents.size() - 3);
        auto* more = new PillButton(this);
        more->setText(overflow_);
        PillButton::Look look;
        look.font = Fonts::system(9, QFont::Bold);
        look.textColor = Color::zeredTextSecondary();
        look.padding = QMargins(6, 3, 6, 3);
        look.fill = Color::systemGray6();
        more->setLook(look);
        DashboardParts::makeBadge(more);
        row->addWidget(more);
    }
}

QList<DocumentChipButton*> CompactDocChips::chips() const
{
    return findChildren<DocumentChipButton*>(QString(), Qt::FindDirectChildrenOnly);
}

DocumentsUsedSection::DocumentsUsedSection(const QList<DocumentReference>& documents,
                                           const ResolvedTitles& resolvedTitles,
                                           OpenDocument onOpen, ZeredStrings& strings,
                                           QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(6);
    const QString caption = DashboardParts::text(strings, QStringLiteral("Documents used"),
                                                 QStringLiteral("Documents consultés"));
    column->addWidget(Labels::text(caption.toUpper(),
                                   Fonts::tracked(Fonts::instrumentSans(10, QFont::DemiBold), 1.5),
                                   Color::zeredGray(), this, Labels::Clicks::PassThrough));
    auto* flowHost = new QWidget(this);
    auto* flow = new FlowLayout(6, flowHost);
    for (const DocumentReference& reference : documents) {
        const auto resolved = resolvedTitles.constFind(reference.id);
        const std::optional<QString> title = resolved == resolvedTitles.constEnd()
                                                 ? std::nullopt
                                                 : std::optional<QString>(*resolved);
        auto* chip = new DocumentChipButton(
            DocumentChipButton::Style::full, DocumentChips::displayTitle(reference, title),
            DocumentChips::chipColor(reference.id), reference.chunksUsed, flowHost);
        connect(chip, &QAbstractButton::clicked, this,
                [reference, onOpen] { DocumentChips::openReferencedDocument(reference, onOpen); });
        flow->addWidget(chip);
    }
    column->addWidget(flowHost);
}

QList<DocumentChipButton*> DocumentsUsedSection::chips() const
{
    return findChildren<DocumentChipButton*>();
}

} // namespace zered
