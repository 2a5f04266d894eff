#include "design/SharedViews.h"

#include "design/Accessibility.h"

#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Symbols.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace zered {

namespace {
constexpr int kBarWidth = 14;
constexpr int kBarHeight = 3;
constexpr int kLabelSpacing = 8;

QFont captionFont()
{
    QFont f = Fonts::instrumentSans(10, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    return f;
}

const QPixmap& noisePixmap()
{
    // Converted once: every page repaints its background often.
    static const QPixmap pixmap(QStringLiteral(":/images/Noise.png"));
    return pixmap;
}

// The background colour with the noise multiplied over it, as blended anew into a rectangle.
void blendBackground(QPainter& p, const QRectF& rect)
{
    p.fillRect(rect, Color::zeredBackground());
    const QPixmap& noise = noisePixmap();
    if (noise.isNull())
        return;
    p.save();
    p.setOpacity(0.06);
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.drawTiledPixmap(rect, noise);
    p.restore();
}

// One tile of the noise already blended: a blended pixel depends on nothing but its noise pixel
// (the colour under it is always the opaque background), so a page tiled with it has the very
// pixels of the blend, at the cost of a copy. Blending a whole page anew cost a few
// milliseconds at each first paint of a tab, and a page-sized picture of it would be held for
// ever.
const QPixmap& blendedTile()
{
    static const QPixmap tile = [] {
        const QPixmap& noise = noisePixmap();
        if (noise.isNull())
            return QPixmap();
        QPixmap blended(noise.size());
        QPainter p(&blended);
        blendBackground(p, QRectF(QPointF(), QSizeF(noise.size())));
        return blended;
    }();
    return tile;
}

// A wrapping label that asks for its one-line width, so that a layout centres a short text as
// a block and lets a long one fill the row and wrap with its lines aligned to the leading edge.
class NaturalWidthLabel : public QLabel
{
public:
    using QLabel::QLabel;

    QSize sizeHint() const override
    {
        const QMargins m = contentsMargins();
        const int oneLine = fontMetrics()
                                .boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                              Qt::TextExpandTabs, text())
                                .width();
        const int w = oneLine + m.left() + m.right() + 2 * margin();
        return {w, heightForWidth(w)};
    }
};
} // namespace

ZeredSectionLabel::ZeredSectionLabel(const QString& text, QWidget* parent)
    : QWidget(parent)
    , text_(text)
{
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ZeredSectionLabel::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize ZeredSectionLabel::sizeHint() const
{
    const QFontMetrics fm(captionFont());
    const int textWidth = text_.isEmpty() ? 0 : kLabelSpacing + fm.horizontalAdvance(text_);
    return {kBarWidth + textWidth, qMax(kBarHeight, fm.height())};
}

void ZeredSectionLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // On whole pixels: a bar of 3 centred on a half pixel would blur over four rows.
    p.fillRect(QRect(0, (height() - kBarHeight) / 2, kBarWidth, kBarHeight), Color::zeredAccent());
    if (text_.isEmpty())
        return;
    p.setFont(captionFont());
    p.setPen(Color::zeredTextSecondary());
    p.drawText(QRect(kBarWidth + kLabelSpacing, 0, width() - kBarWidth - kLabelSpacing, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text_);
}

ZeredPageBackground::ZeredPageBackground(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ZeredPageBackground::paint(QPainter& p, const QRectF& rect)
{
    // The tile stands for the blend only where its pixels land as they are: no scaling, no
    // opacity, nothing blended with what was there.
    const QPixmap& tile = blendedTile();
    const QTransform& device = p.deviceTransform();
    const bool asItIs =
        device.type() <= QTransform::TxTranslate && device.dx() == std::round(device.dx()) &&
        device.dy() == std::round(device.dy()) && rect == QRectF(rect.toRect()) &&
        p.opacity() >= 1.0 && p.compositionMode() == QPainter::CompositionMode_SourceOver;
    if (tile.isNull() || !asItIs) {
        blendBackground(p, rect);
        return;
    }
    p.drawTiledPixmap(rect, tile);
}

void ZeredPageBackground::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, rect());
}

ZeredEmptyState::ZeredEmptyState(const QString& icon, const QString& title, const QString& subtitle,
                                 QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 56, 40, 56);
    layout->setSpacing(14);

    iconLabel_ = new QLabel(this);
    iconLabel_->setPixmap(Symbols::pixmap(icon, Color::withOpacity(Color::zeredTextPrimary(), 0.5),
                                          36, devicePixelRatioF()));
    iconLabel_->setAlignment(Qt::AlignCenter);

    // Titles and subtitles may carry what the user typed: never read as markup.
    titleLabel_ = new NaturalWidthLabel(title, this);
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setFont(Fonts::display(15, QFont::Bold));
    titleLabel_->setWordWrap(true);
    QPalette tp = titleLabel_->palette();
    tp.setColor(QPalette::WindowText, Color::withOpacity(Color::charcoal(), 0.7));
    titleLabel_->setPalette(tp);
    titleLabel_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);

    subtitleLabel_ = new QLabel(subtitle, this);
    subtitleLabel_->setTextFormat(Qt::PlainText);
    subtitleLabel_->setFont(Fonts::instrumentSans(13));
    subtitleLabel_->setWordWrap(true);
    subtitleLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette sp = subtitleLabel_->palette();
    sp.setColor(QPalette::WindowText, Color::zeredTextSecondary());
    subtitleLabel_->setPalette(sp);

    // The stack stays centred when the card is given more height than it needs.
    layout->addStretch(1);
    layout->addWidget(iconLabel_, 0, Qt::AlignHCenter);
    layout->addWidget(titleLabel_, 0, Qt::AlignHCenter);
    layout->addWidget(subtitleLabel_);
    layout->addStretch(1);
}

void ZeredEmptyState::tellAsOutcome()
{
    Accessibility::setOutcomeLine(this);
    Accessibility::setOutcomeText(this, titleLabel_->text() + QStringLiteral(". ") +
                                            subtitleLabel_->text());
}

QString ZeredEmptyState::title() const
{
    return titleLabel_->text();
}

QString ZeredEmptyState::subtitle() const
{
    return subtitleLabel_->text();
}

void ZeredEmptyState::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 20, 20);
    p.fillPath(path, Color::white(0.7));
    p.setPen(QPen(Color::zeredLightGray(), 1));
    p.drawPath(path);
}

} // namespace zered
