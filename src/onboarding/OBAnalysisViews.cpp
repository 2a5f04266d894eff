#include "onboarding/OBAnalysisViews.h"

#include "design/BoxLayouts.h"
#include "design/Color.h"
#include "design/Divider.h"
#include "design/FlowLayout.h"
#include "design/Glass.h"
#include "design/PaintedView.h"
#include "design/Shadow.h"
#include "design/ShadowedEffect.h"
#include "design/Symbols.h"
#include "design/TextView.h"
#include "design/Tween.h"
#include "design/WhenShown.h"
#include "onboarding/OnboardingStyle.h"

#include <QBoxLayout>
#include <QPainter>

namespace zered {

namespace {
constexpr qreal kDot = 4;
constexpr qreal kDotGap = 4;

// The icon and "Label :" that open a row, in their fixed boxes.
void addRowLead(QBoxLayout* row, const QString& icon, const QString& label, QWidget* parent)
{
    const QFont labelFont = ob::sans(11, QFont::Medium);
    const int lead = int(std::ceil(QFontMetricsF(labelFont).lineSpacing()));
    auto* iconBox = new PaintedView(
        [icon](QPainter& p, const QRectF& r) {
            Symbols::drawCentered(p, icon, r.center(), 11, Color::zeredGray());
        },
        parent);
    iconBox->setFixedSize(16, lead);
    row->addWidget(iconBox, 0, Qt::AlignTop);
    auto* text = new TextView(label + QStringLiteral(" :"), labelFont, Color::zeredGray(), parent);
    text->setWrap(false);
    text->setMaxLines(1);
    text->setFixedWidth(80);
    row->addWidget(text, 0, Qt::AlignTop);
}

// One tag: the text on a capsule of its colour at 8 %.
class Chip : public QWidget
{
public:
    Chip(const QString& text, const QColor& color, QWidget* parent)
        : QWidget(parent)
        , text_(text)
        , color_(color)
    {
        setAccessibleName(text);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override
    {
        QFontMetricsF fm(ob::sans(11, QFont::Medium));
        return {int(std::ceil(fm.horizontalAdvance(text_) + 16)), int(std::ceil(fm.height() + 6))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(Glass::capsule(QRectF(rect())), Color::withOpacity(color_, 0.08));
        p.setFont(ob::sans(11, QFont::Medium));
        p.setPen(color_);
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    QColor color_;
};
} // namespace

// ---- dots ------------------------------------------------------------------------------------

OBBouncingDots::OBBouncingDots(const QColor& accent, QWidget* parent)
    : QWidget(parent)
    , accent_(accent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (int i = 0; i < 3; ++i)
        dots_.append(new Tween(
            0, [this](qreal) { update(); }, this));
    whileShown(
        this,
        [this] {
            active_ = true;
            for (int i = 0; i < dots_.size(); ++i)
                dots_[i]->loop(0, 1, Curve::easeInOut(0.38, i * 0.13), true);
        },
        [this] {
            active_ = false;
            for (Tween* dot : std::as_const(dots_))
                dot->setNow(0);
        });
}

QSize OBBouncingDots::sizeHint() const
{
    // Room for the dots at their largest (1.5 times).
    return {int(3 * kDot + 2 * kDotGap + kDot), int(kDot * 1.5 + 1)};
}

void OBBouncingDots::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal left = (width() - (3 * kDot + 2 * kDotGap)) / 2;
    for (int i = 0; i < dots_.size(); ++i) {
        const qreal t = dots_[i]->value();
        const qreal scale = 0.7 + 0.8 * t;
        const qreal d = kDot * scale;
        const QPointF c(left + i * (kDot + kDotGap) + kDot / 2, height() / 2.0);
        p.setBrush(Color::withOpacity(accent_, 0.3 + 0.7 * t));
        p.drawEllipse(QRectF(c.x() - d / 2, c.y() - d / 2, d, d));
    }
}

// ---- loader ----------------------------------------------------------------------------------

OBAnalysisLoader::OBAnalysisLoader(const QColor& accent, QWidget* parent)
    : QWidget(parent)
    , accent_(accent)
{
    setObjectName(QStringLiteral("OBAnalysisLoader"));
    setAccessibleName(QStringLiteral("Zered is analyzing your document\u2026"));
    auto* column = vbox(this, 16);

    auto* bar = new PaintedView(
        [this](QPainter& p, const QRectF& r) {
            p.fillPath(Glass::roundedRect(QRectF(0, 0, r.width(), 3), 1.5),
                       Color::withOpacity(accent_, 0.07));
            const qreal x = -80 + 520 * (scan_ ? scan_->value() : 0);
            QLinearGradient sweep(x, 0, x + 80, 0);
            sweep.setColorAt(0, Color::withOpacity(accent_, 0));
            sweep.setColorAt(0.5, accent_);
            sweep.setColorAt(1, Color::withOpacity(accent_, 0));
            p.fillPath(Glass::roundedRect(QRectF(x, 0, 80, 3), 1.5), sweep);
        },
        this);
    bar->setFixedHeight(3);
    column->addWidget(bar);
    scan_ = new Tween(
        0, [bar](qreal) { bar->update(); }, this);

    auto* skeleton = new PaintedView(
        [this](QPainter& p, const QRectF& r) {
            const QPainterPath card = Glass::roundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 16);
            p.fillPath(card, Color::hex(QStringLiteral("#F8F8FC")));
            p.setPen(QPen(Color::withOpacity(accent_, 0.10), 1));
            p.drawPath(card);
            qreal y = 20;
            for (int i = 0; i < pulses_.size(); ++i) {
                const qreal w = i == 4 ? std::min<qreal>(180, r.width() - 40) : r.width() - 40;
                p.fillPath(Glass::roundedRect(QRectF(20, y, w, 13), 6),
                           Color::withOpacity(accent_, 0.04 + 0.04 * pulses_[i]->value()));
                y += 13 + 10;
            }
        },
        this);
    skeleton->setFixedHeight(20 + 5 * 13 + 4 * 10 + 20);
    for (int i = 0; i < 5; ++i)
        pulses_.append(new Tween(
            0, [skeleton](qreal) { skeleton->update(); }, this));
    column->addWidget(skeleton);

    auto* caption = new QWidget(this);
    auto* captionRow = hbox(caption, 5);
    captionRow->addWidget(new OBBouncingDots(Color::zeredTextPrimary(), caption));
    captionRow->addWidget(new TextView(QStringLiteral("Zered is analyzing your document\u2026"),
                                       ob::sans(12, QFont::Medium), Color::zeredTextSecondary(),
                                       caption));
    captionRow->addStretch(1);
    column->addWidget(caption);

    whileShown(
        this,
        [this] {
            for (int i = 0; i < pulses_.size(); ++i)
                pulses_[i]->loop(0, 1, Curve::easeInOut(0.9, i * 0.12), true);
            scan_->loop(0, 1, Curve::linear(1.4), false);
        },
        [this] {
            for (Tween* pulse : std::as_const(pulses_))
                pulse->setNow(0);
            scan_->setNow(0);
        });
}

// ---- rows ------------------------------------------------------------------------------------

OBContextRow::OBContextRow(const QString& icon, const QString& label, const QString& value,
                           QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("OBContextRow"));
    setAccessibleName(label + QStringLiteral(": ") + value);
    auto* row = hbox(this, 10);
    addRowLead(row, icon, label, this);
    value_ = new TextView(value, ob::sans(13, QFont::Medium), Color::charcoal(), this);
    row->addWidget(value_, 1, Qt::AlignTop);
}

QString OBContextRow::value() const
{
    return value_->text();
}

OBTagRow::OBTagRow(const QString& icon, const QString& label, const QStringList& tags,
                   const QColor& color, QWidget* parent)
    : QWidget(parent)
    , tags_(tags)
{
    setObjectName(QStringLiteral("OBTagRow"));
    setAccessibleName(label + QStringLiteral(": ") + tags.join(QStringLiteral(", ")));
    auto* row = hbox(this, 10);
    addRowLead(row, icon, label, this);
    auto* chips = new QWidget(this);
    auto* flow = FlowLayout::forChips(6, chips);
    for (const QString& tag : tags)
        flow->addWidget(new Chip(tag, color, chips));
    row->addWidget(chips, 1, Qt::AlignTop);
}

// ---- card ------------------------------------------------------------------------------------

OBContextCard::OBContextCard(const QColor& accent, QWidget* parent)
    : QWidget(parent)
    , accent_(accent)
{
    setObjectName(QStringLiteral("OBContextCard"));
    setAccessibleName(QStringLiteral("PROFILE DETECTED"));
    auto* column = vbox(this);

    auto* header = new QWidget(this);
    auto* headerRow = hbox(header, 10);
    headerRow->setContentsMargins(16, 16, 16, 16);
    badge_ = new PaintedView(
        [this](QPainter& p, const QRectF& r) {
            p.fillPath(Glass::roundedRect(r, 10), Color::withOpacity(accent_, 0.08));
            Symbols::drawCentered(p, QStringLiteral("doc.text.magnifyingglass"), r.center(), 14,
                                  accent_, QFont::Medium);
        },
        header);
    badge_->setFixedSize(34, 34);
    headerRow->addWidget(badge_);
    auto* titles = new QWidget(header);
    auto* titlesColumn = vbox(titles, 2);
    caption_ = new TextView(QStringLiteral("PROFILE DETECTED"), ob::sans(9, QFont::DemiBold, 1.5),
                            accent_, titles);
    titlesColumn->addWidget(caption_);
    name_ = new TextView(QString(), ob::bold(14), Color::charcoal(), titles);
    name_->setWrap(false);
    name_->setMaxLines(1);
    name_->hide();
    titlesColumn->addWidget(name_);
    // The column keeps its own height, centred on the badge: stretched to the badge's, a lone
    // caption would sit at its top.
    headerRow->addWidget(titles, 1, Qt::AlignVCenter);
    dots_ = new OBBouncingDots(Color::zeredTextPrimary(), header);
    headerRow->addWidget(dots_);
    column->addWidget(header);

    column->addWidget(new Divider(this, Color::zeredLightGray()));

    auto* streamedBox = new QWidget(this);
    auto* streamedLayout = vbox(streamedBox);
    streamedLayout->setContentsMargins(16, 16, 16, 16);
    streamed_ = new TextView(QString(), ob::monospaced(13), Color::charcoal(), streamedBox);
    streamedLayout->addWidget(streamed_);
    column->addWidget(streamedBox);
    structured_ = new QWidget(this);
    auto* rows = vbox(structured_, 12);
    rows->setContentsMargins(16, 16, 16, 16);
    structured_->hide();
    column->addWidget(structured_);

    ShadowedEffect::of(this)->setShadow(Shadow{QColor(0, 0, 0, int(0.04 * 255)), 12, QPointF(0, 4)},
                                        [](const QRectF& r) { return Glass::roundedRect(r, 16); });
}

void OBContextCard::rebuildRows(const ExtractedContext& full)
{
    const ExtractedContext context = OnboardingRequests::shownContext(full);
    QLayout* rows = structured_->layout();
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!context.sector.isEmpty())
        rows->addWidget(new OBContextRow(QStringLiteral("building.2"), QStringLiteral("Sector"),
                                         context.sector, structured_));
    if (!context.tone.isEmpty())
        rows->addWidget(new OBContextRow(QStringLiteral("bubble.left.and.bubble.right"),
                                         QStringLiteral("Tone"), context.tone, structured_));
    if (!context.topics.isEmpty())
        rows->addWidget(new OBTagRow(QStringLiteral("tag"), QStringLiteral("Topics"),
                                     context.topics, accent_, structured_));
    if (!context.constraints.isEmpty())
        rows->addWidget(new OBTagRow(QStringLiteral("exclamationmark.triangle"),
                                     QStringLiteral("Constraints"), context.constraints,
                                     Color::zeredAccentPink(), structured_));
    shownContext_ = full;
    rowsBuilt_ = true;
}

void OBContextCard::setState(const ExtractedContext& context, const QString& streamedText,
                             bool isComplete)
{
    const bool structured = isComplete && !context.sector.isEmpty();
    if (structured && (!rowsBuilt_ || !(shownContext_ == context)))
        rebuildRows(context);
    structured_->setVisible(structured);
    streamed_->parentWidget()->setVisible(!structured);
    streamed_->setText(streamedText);
    const bool named = isComplete && !context.name.isEmpty();
    name_->setText(OnboardingRequests::shownContext(context).name);
    name_->setVisible(named);
    dots_->setVisible(!isComplete);
}

bool OBContextCard::showsStructuredBody() const
{
    return !structured_->isHidden();
}

QString OBContextCard::shownName() const
{
    return name_->isHidden() ? QString() : name_->text();
}

QString OBContextCard::shownText() const
{
    return streamed_->parentWidget()->isHidden() ? QString() : streamed_->text();
}

QList<QWidget*> OBContextCard::rows() const
{
    QList<QWidget*> list;
    for (QObject* child : structured_->children())
        if (auto* w = qobject_cast<QWidget*>(child))
            list.append(w);
    return list;
}

void OBContextCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape =
        Glass::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16);
    p.fillPath(shape, Qt::white);
    p.setPen(QPen(Color::zeredLightGray(), 1));
    p.drawPath(shape);
}

} // namespace zered
