#include "onboarding/OBParts.h"

#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Symbols.h"

#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QScrollBar>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace zered::ob {

// ---- fonts -----------------------------------------------------------------------------------

namespace {
QFont withTracking(QFont font, qreal tracking)
{
    if (tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}
} // namespace

QFont black(qreal size, qreal tracking)
{
    return withTracking(Fonts::named(QStringLiteral("HelveticaNowDisplay-Black"), size), tracking);
}

QFont bold(qreal size, qreal tracking)
{
    return withTracking(Fonts::named(QStringLiteral("HelveticaNowDisplay-Bold"), size), tracking);
}

QFont sans(qreal size, QFont::Weight weight, qreal tracking)
{
    return withTracking(Fonts::instrumentSans(size, weight), tracking);
}

QFont system(qreal size, QFont::Weight weight, qreal tracking)
{
    return withTracking(Fonts::system(size, weight), tracking);
}

QFont monospaced(qreal size, QFont::Weight weight)
{
    return Fonts::monospaced(size, weight);
}

QFont emoji(qreal size)
{
    QFont font = Fonts::system(size);
    font.setFamilies({QStringLiteral("Noto Color Emoji"), font.family()});
    return font;
}

qreal symbolBox(qreal pointSize)
{
    return Symbols::boxSize(pointSize);
}

void drawSymbol(QPainter& painter, const QString& name, const QPointF& center, qreal pointSize,
                const QColor& color, QFont::Weight weight)
{
    const Symbols::Weight symbolWeight = weight >= QFont::Bold       ? Symbols::Weight::bold
                                         : weight >= QFont::DemiBold ? Symbols::Weight::semibold
                                         : weight >= QFont::Medium   ? Symbols::Weight::medium
                                                                     : Symbols::Weight::regular;
    const qreal box = symbolBox(pointSize);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = Symbols::glyph(name, color, pointSize, symbolWeight, dpr);
    painter.drawPixmap(QRectF(center.x() - box / 2, center.y() - box / 2, box, box), pixmap,
                       QRectF(pixmap.rect()));
}

QColor mix(const QColor& a, const QColor& b, qreal t)
{
    const QColor x = a.isValid() ? a.toRgb() : QColor(Qt::transparent);
    const QColor y = b.isValid() ? b.toRgb() : QColor(Qt::transparent);
    const float f = float(std::clamp(t, 0.0, 1.0));
    return QColor::fromRgbF(x.redF() + (y.redF() - x.redF()) * f, x.greenF() + (y.greenF() - x.greenF()) * f,
                            x.blueF() + (y.blueF() - x.blueF()) * f, x.alphaF() + (y.alphaF() - x.alphaF()) * f);
}

// ---- text ------------------------------------------------------------------------------------

Text::Text(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), text_(text), font_(font), color_(color)
{
    setAccessibleName(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    changed();
}

void Text::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    changed();
}

void Text::setColor(const QColor& color)
{
    if (color == color_)
        return;
    color_ = color;
    update();
}

void Text::setTextFont(const QFont& font)
{
    font_ = font;
    changed();
}

void Text::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void Text::setWrap(bool wrap)
{
    wrap_ = wrap;
    changed();
}

void Text::setMaxLines(int lines)
{
    maxLines_ = lines;
    changed();
}

void Text::setMinimumScale(qreal scale)
{
    minimumScale_ = scale;
    changed();
}

void Text::setStrike(const QColor& color)
{
    strike_ = color;
    update();
}

void Text::changed()
{
    QSizePolicy policy(QSizePolicy::Preferred, wrap_ ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wrap_);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

int Text::lineHeight(const QFont& font) const
{
    return int(std::ceil(QFontMetricsF(font).lineSpacing()));
}

Text::Laid Text::layoutFor(int width) const
{
    Laid laid{{}, font_};
    const QStringList paragraphs = text_.split(QLatin1Char('\n'));
    if (!wrap_) {
        QFontMetricsF fm(laid.font);
        qreal natural = 0;
        for (const QString& p : paragraphs)
            natural = std::max(natural, fm.horizontalAdvance(p));
        if (width > 0 && natural > width && minimumScale_ < 1.0) {
            const qreal scale = std::max(minimumScale_, width / natural);
            laid.font.setPixelSize(std::max(1, int(std::floor(font_.pixelSize() * scale))));
        }
        QFontMetricsF scaled(laid.font);
        for (const QString& p : paragraphs)
            laid.lines << (width > 0 ? scaled.elidedText(p, Qt::ElideRight, width) : p);
    } else {
        for (const QString& p : paragraphs) {
            if (p.isEmpty() || width <= 0) {
                laid.lines << p;
                continue;
            }
            QTextLayout layout(p, laid.font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                laid.lines << p.mid(line.textStart(), line.textLength());
            }
            layout.endLayout();
        }
    }
    if (maxLines_ > 0 && laid.lines.size() > maxLines_) {
        QStringList rest = laid.lines.mid(maxLines_ - 1);
        laid.lines = laid.lines.mid(0, maxLines_ - 1);
        QString last;
        for (const QString& piece : rest)
            last += piece.endsWith(QLatin1Char(' ')) || last.isEmpty() ? piece : QLatin1Char(' ') + piece;
        QFontMetricsF fm(laid.font);
        // Force the ellipsis: the cut text may fit the width but more of it follows.
        QString elided = fm.elidedText(last, Qt::ElideRight, width > 0 ? width : 1e6);
        if (elided == last)
            elided = fm.elidedText(last + QStringLiteral("\u2026\u2026\u2026"), Qt::ElideRight,
                                   fm.horizontalAdvance(last));
        laid.lines << elided;
    }
    return laid;
}

int Text::lineCount(int width) const
{
    return int(layoutFor(width).lines.size());
}

QSize Text::sizeHint() const
{
    QFontMetricsF fm(font_);
    qreal natural = 0;
    const QStringList paragraphs = text_.split(QLatin1Char('\n'));
    for (const QString& p : paragraphs)
        natural = std::max(natural, fm.horizontalAdvance(p));
    int lines = int(paragraphs.size());
    if (maxLines_ > 0)
        lines = std::min(lines, maxLines_);
    return {int(std::ceil(natural)), lines * lineHeight(font_)};
}

QSize Text::minimumSizeHint() const
{
    const QSize natural = sizeHint();
    if (wrap_) {
        QFontMetricsF fm(font_);
        qreal longestWord = 0;
        for (const QString& word : text_.split(QRegularExpression(QStringLiteral("\\s+"))))
            longestWord = std::max(longestWord, fm.horizontalAdvance(word));
        // The height follows the width the layout gives (height for width); one line is the least.
        return {std::min(natural.width(), int(std::ceil(longestWord))), lineHeight(font_)};
    }
    if (maxLines_ > 0 || minimumScale_ < 1.0)
        return {std::min(natural.width(), QFontMetrics(font_).horizontalAdvance(QStringLiteral("W\u2026"))),
                natural.height()};
    return natural;
}

int Text::heightForWidth(int width) const
{
    return int(layoutFor(width).lines.size()) * lineHeight(font_);
}

void Text::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Laid laid = layoutFor(width());
    p.setFont(laid.font);
    p.setPen(color_);
    const int lh = lineHeight(laid.font);
    const int total = int(laid.lines.size()) * lh;
    int y = 0;
    if (alignment_ & Qt::AlignVCenter)
        y = (height() - total) / 2;
    else if (alignment_ & Qt::AlignBottom)
        y = height() - total;
    const Qt::Alignment h = alignment_ & Qt::AlignHorizontal_Mask;
    QFontMetricsF fm(laid.font);
    for (const QString& line : laid.lines) {
        const QString shown = wrap_ ? line.trimmed() : line;
        const QRectF rect(0, y, width(), lh);
        p.drawText(rect, int(h | Qt::AlignVCenter), shown);
        if (strike_.isValid()) {
            const qreal w = fm.horizontalAdvance(shown);
            qreal x = 0;
            if (h & Qt::AlignHCenter)
                x = (width() - w) / 2;
            else if (h & Qt::AlignRight)
                x = width() - w;
            p.fillRect(QRectF(x, rect.center().y(), w, 1), strike_);
        }
        y += lh;
    }
}

FadingText::FadingText(const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), font_(font), color_(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    fade_ = new Tween(1, [this](qreal) { update(); }, this);
}

void FadingText::setText(const QString& text, std::optional<Curve> curve)
{
    if (text == text_)
        return;
    previous_ = text_;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    if (curve) {
        fade_->setNow(0);
        fade_->animateTo(1, *curve);
    } else {
        fade_->setNow(1);
    }
}

QSize FadingText::sizeHint() const
{
    QFontMetricsF fm(font_);
    const qreal w = std::max(fm.horizontalAdvance(text_),
                             fade_->value() < 1 ? fm.horizontalAdvance(previous_) : 0.0);
    return {int(std::ceil(w)), int(std::ceil(fm.height()))};
}

int FadingText::ascent() const
{
    return int(std::ceil(QFontMetricsF(font_).ascent()));
}

void FadingText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font_);
    p.setPen(color_);
    const qreal t = fade_->value();
    if (t < 1) {
        p.setOpacity(1 - t);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, previous_);
    }
    p.setOpacity(t);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, text_);
}

Painted::Painted(Paint paint, QWidget* parent) : QWidget(parent), paint_(std::move(paint))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

Painted::Painted(QSize fixedSize, Paint paint, QWidget* parent) : Painted(std::move(paint), parent)
{
    setFixedSize(fixedSize);
}

void Painted::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint_(p, QRectF(rect()));
}

Picture::Picture(const QString& imageName, qreal side, qreal cornerRadius, QWidget* parent)
    : QWidget(parent), image_(image(imageName)), side_(side), radius_(cornerRadius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

QPixmap Picture::image(const QString& imageName)
{
    return QPixmap(QStringLiteral(":/images/") + imageName + QStringLiteral(".png"));
}

void Picture::paintFitted(QPainter& p, const QPixmap& image, const QRectF& target, qreal radius)
{
    if (image.isNull())
        return;
    const QSizeF fitted = QSizeF(image.size()).scaled(target.size(), Qt::KeepAspectRatio);
    const QRectF r(target.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (radius > 0)
        p.setClipPath(Glass::roundedRect(r, radius), Qt::IntersectClip);
    p.drawPixmap(r, image, QRectF(image.rect()));
    p.restore();
}

QSize Picture::sizeHint() const
{
    const int s = int(std::ceil(side_));
    return {s, s};
}

void Picture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintFitted(p, image_, QRectF(0, 0, side_, side_), radius_);
}

Emoji::Emoji(const QString& emoji, qreal size, QWidget* parent)
    : QWidget(parent), emoji_(emoji), size_(size)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(emoji);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Emoji::setGreyscale(qreal amount)
{
    grey_ = std::clamp(amount, 0.0, 1.0);
    update();
}

QSize Emoji::sizeHint() const
{
    QFontMetricsF fm(ob::emoji(size_));
    return {int(std::ceil(std::max(fm.horizontalAdvance(emoji_), size_ * 1.2))), int(std::ceil(fm.height()))};
}

void Emoji::render(qreal dpr)
{
    const QSize logical = sizeHint();
    colour_ = QImage(logical * dpr, QImage::Format_ARGB32_Premultiplied);
    colour_.setDevicePixelRatio(dpr);
    colour_.fill(Qt::transparent);
    {
        QPainter p(&colour_);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(ob::emoji(size_));
        p.setPen(Qt::black);
        p.drawText(QRectF(QPointF(0, 0), logical), Qt::AlignCenter, emoji_);
    }
    grey_image_ = colour_.copy();
    for (int y = 0; y < grey_image_.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey_image_.scanLine(y));
        for (int x = 0; x < grey_image_.width(); ++x) {
            const QRgb c = line[x];
            const int l = (qRed(c) * 2126 + qGreen(c) * 7152 + qBlue(c) * 722) / 10000;
            line[x] = qRgba(l, l, l, qAlpha(c));
        }
    }
    renderedDpr_ = dpr;
}

void Emoji::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const qreal dpr = devicePixelRatioF();
    if (renderedDpr_ != dpr)
        render(dpr);
    const QSizeF logical = QSizeF(colour_.size()) / dpr;
    const QPointF at((width() - logical.width()) / 2, (height() - logical.height()) / 2);
    p.drawImage(at, colour_);
    if (grey_ > 0) {
        p.setOpacity(grey_);
        p.drawImage(at, grey_image_);
    }
}

// ---- buttons ---------------------------------------------------------------------------------

HoverButton::HoverButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

void HoverButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void HoverButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void HoverButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->ignore();
}

void HoverButton::setHovered(bool hovered)
{
    if (hovered == hovered_)
        return;
    hovered_ = hovered;
    Q_EMIT hoverChanged(hovered);
}

PillButton::PillButton(const QString& text, const QFont& font, QWidget* parent)
    : HoverButton(parent), font_(font)
{
    setText(text);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    blend_ = new Tween(1, [this](qreal) {
        update();
        updateShadow();
    }, this);
}

PillButton::~PillButton()
{
    // The shadow's outline asks this button for its shape: the effect goes while the button is
    // still whole (the base destructor repaints a focused button on its way out).
    setGraphicsEffect(nullptr);
}

void PillButton::setLabel(const QString& text)
{
    if (text == this->text())
        return;
    setText(text);
    setAccessibleName(text);
    updateGeometry();
    update();
}

void PillButton::setTrailingSymbol(const QString& symbol, qreal pointSize, QFont::Weight weight,
                                   qreal spacing)
{
    trailingSymbol_ = symbol;
    symbolLeads_ = false;
    symbolSize_ = pointSize;
    symbolWeight_ = weight;
    symbolSpacing_ = spacing;
    updateGeometry();
}

void PillButton::setLeadingSymbol(const QString& symbol, qreal pointSize, QFont::Weight weight,
                                  qreal spacing)
{
    leadingSymbol_ = symbol;
    symbolLeads_ = true;
    symbolSize_ = pointSize;
    symbolWeight_ = weight;
    symbolSpacing_ = spacing;
    updateGeometry();
}

void PillButton::setPadding(qreal horizontal, qreal vertical)
{
    padH_ = horizontal;
    padV_ = vertical;
    updateGeometry();
}

void PillButton::setContentWidth(qreal width)
{
    contentWidth_ = width;
    updateGeometry();
}

void PillButton::setCornerRadius(qreal radius)
{
    radius_ = radius;
    updateShadow();
    update();
}

void PillButton::setShadowGeometry(qreal radius, QPointF offset)
{
    shadowRadius_ = radius;
    shadowOffset_ = offset;
    updateShadow();
}

void PillButton::setLook(const Look& look, std::optional<Curve> curve)
{
    from_ = shownLook();
    look_ = look;
    if (curve && from_.fill.isValid()) {
        blend_->setNow(0);
        blend_->animateTo(1, *curve);
    } else {
        blend_->setNow(1);
    }
}

PillButton::Look PillButton::shownLook() const
{
    const qreal t = blend_->value();
    if (t >= 1 || !from_.fill.isValid())
        return look_;
    return {mix(from_.fill, look_.fill, t), mix(from_.text, look_.text, t), mix(from_.shadow, look_.shadow, t)};
}

QPainterPath PillButton::shapeIn(const QRectF& bounds) const
{
    return radius_ < 0 ? Glass::capsule(bounds) : Glass::roundedRect(bounds, radius_);
}

void PillButton::updateShadow()
{
    const Look shown = shownLook();
    ShadowedEffect::of(this)->setShadow(Shadow{shown.shadow.isValid() ? shown.shadow : QColor(Qt::transparent),
                                     shadowRadius_, shadowOffset_},
                              [this](const QRectF& bounds) { return shapeIn(bounds); });
}

QSize PillButton::sizeHint() const
{
    QFontMetricsF fm(font_);
    const QString symbol = symbolLeads_ ? leadingSymbol_ : trailingSymbol_;
    const qreal symbolWidth = symbol.isEmpty() ? 0 : symbolBox(symbolSize_) + symbolSpacing_;
    const qreal content = contentWidth_ >= 0 ? contentWidth_ : fm.horizontalAdvance(text()) + symbolWidth;
    const qreal height = std::max(fm.height(), symbol.isEmpty() ? 0.0 : symbolBox(symbolSize_));
    return {int(std::ceil(content + 2 * padH_)), int(std::ceil(height + 2 * padV_))};
}

void PillButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look shown = shownLook();
    const QRectF bounds(rect());
    if (shown.fill.isValid())
        p.fillPath(shapeIn(bounds), shown.fill);
    QFontMetricsF fm(font_);
    const QString symbol = symbolLeads_ ? leadingSymbol_ : trailingSymbol_;
    const qreal box = symbol.isEmpty() ? 0 : symbolBox(symbolSize_);
    const qreal textWidth = fm.horizontalAdvance(text());
    const qreal total = textWidth + (symbol.isEmpty() ? 0 : box + symbolSpacing_);
    qreal x = (bounds.width() - total) / 2;
    const qreal cy = bounds.height() / 2;
    if (!symbol.isEmpty() && symbolLeads_) {
        drawSymbol(p, symbol, QPointF(x + box / 2, cy), symbolSize_, shown.text, symbolWeight_);
        x += box + symbolSpacing_;
    }
    p.setFont(font_);
    p.setPen(shown.text);
    p.drawText(QRectF(x, 0, textWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    x += textWidth;
    if (!symbol.isEmpty() && !symbolLeads_)
        drawSymbol(p, symbol, QPointF(x + symbolSpacing_ + box / 2, cy), symbolSize_, shown.text,
                   symbolWeight_);
}

PillButton* accentButton(const QString& text, const QFont& font, qreal radius, QPointF shadowOffset,
                         QWidget* parent)
{
    auto* button = new PillButton(text, font, parent);
    button->setShadowGeometry(radius, shadowOffset);
    button->setLook({Color::zeredAccent(), Color::zeredTextPrimary(),
                     Color::withOpacity(Color::zeredAccent(), 0.5)});
    return button;
}

// ---- layout ----------------------------------------------------------------------------------

void styleScrollBars(QAbstractScrollArea* area)
{
    // Slim indicators without arrows, the way the design shows a scroll view's.
    const QColor thumb = Color::withOpacity(Color::obInk(), 0.25);
    const QString css = QStringLiteral(
        "QScrollBar:vertical { width: 8px; background: transparent; margin: 10px 2px 10px 0; }"
        "QScrollBar::handle:vertical { background: rgba(%1, %2, %3, %4); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
        .arg(thumb.red()).arg(thumb.green()).arg(thumb.blue()).arg(thumb.alpha());
    area->verticalScrollBar()->setStyleSheet(css);
}

QBoxLayout* vbox(QWidget* parent, int spacing)
{
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QBoxLayout* hbox(QWidget* parent, int spacing)
{
    auto* layout = new QHBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QWidget* pageHeader(const QString& caption, const QString& title, const QString& subtitle,
                    QMargins padding, QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("pageHeader"));
    auto* layout = vbox(header, 10);
    layout->setContentsMargins(padding);
    layout->addWidget(new Text(caption, sans(10, QFont::DemiBold, 2), Color::zeredPink(), header));
    layout->addWidget(new Text(title, black(30, -0.6), Color::obInk(), header));
    layout->addWidget(new Text(subtitle, sans(14), Color::obTextSecondary(), header));
    return header;
}

Surface::Surface(const QColor& fill, QWidget* parent) : QWidget(parent), fill_(fill) {}

void Surface::setFill(const QColor& fill)
{
    fill_ = fill;
    update();
}

void Surface::setTrailingLine(const QColor& color)
{
    trailingLine_ = color;
    update();
}

void Surface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), fill_);
    if (trailingLine_.isValid())
        p.fillRect(QRect(width() - 1, 0, 1, height()), trailingLine_);
}

} // namespace zered::ob
