#include "promptbar/FloatingRootParts.h"

#include "design/Accessibility.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Motion.h"
#include "design/Symbols.h"
#include "design/ZeredStrings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace zered {

GlassCapsule::GlassCapsule(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void GlassCapsule::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF r = QRectF(rect());
    const QPainterPath path =
        cornerRadius_ > 0 ? Glass::roundedRect(r, cornerRadius_) : Glass::capsule(r);
    Glass::paint(p, path, Color::zeredSmoke(), Color::white(0.18));
}

namespace {
QLabel* makeLabel(qreal size, qreal opacity, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(Fonts::instrumentSans(size, QFont::Medium));
    label->setTextFormat(Qt::PlainText);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Color::white(opacity));
    label->setPalette(pal);
    return label;
}
} // namespace

CopiedToast::CopiedToast(QWidget* parent)
    : GlassCapsule(parent)
{
    setObjectName(QStringLiteral("CopiedToast"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(Symbols::glyph(QStringLiteral("checkmark.circle.fill"), Color::zeredLavender(),
                                   14, Symbols::Weight::regular, devicePixelRatioF()));
    icon->setFixedSize(Symbols::boxSize(14), Symbols::boxSize(14));
    label_ = makeLabel(13, 1.0, this);
    label_->setObjectName(QStringLiteral("copiedText"));
    label_->setTextFormat(Qt::RichText);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    Accessibility::setOutcomeLine(this);
    refreshText();
}

QString CopiedToast::text() const
{
    return words_;
}

void CopiedToast::refreshText()
{
    const bool fr = ZeredStrings::shared().isFrench();
    const QString before =
        fr ? QStringLiteral("Prompt copié — ") : QStringLiteral("Prompt copied — ");
    const QString key = QStringLiteral("Ctrl+V");
    const QString after = fr ? QStringLiteral(" pour coller") : QStringLiteral(" to paste");
    // The key stands out in bold; a screen reader hears the plain sentence, once.
    label_->setText(before.toHtmlEscaped() + QLatin1String("<b>") + key + QLatin1String("</b>") +
                    after.toHtmlEscaped());
    words_ = before + key + after;
    Accessibility::setOutcomeText(this, words_);
}

BouncingDotsView::BouncingDotsView(QWidget* parent)
    : QWidget(parent)
    , clock_(new QTimer(this))
{
    clock_->setInterval(kTickMs);
    clock_->setTimerType(Qt::PreciseTimer);
    connect(clock_, &QTimer::timeout, this, &BouncingDotsView::tick);
    progress_.setStartValue(0.0);
    progress_.setEndValue(1.0);
    progress_.setDuration(kAnimationMs);
    // Linear here, eased when painted: a spline easing curve corrupts the heap when Qt 6.4
    // copies it, which setEasingCurve does.
    connect(&progress_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QSize BouncingDotsView::sizeHint() const
{
    // Three 5-point dots 4 points apart, with room for the highlighted dot's 1.5 scale.
    return {27, 8};
}

void BouncingDotsView::showEvent(QShowEvent*)
{
    // A new row starts over at the first dot.
    phase_ = previousPhase_ = 0;
    progress_.stop();
    clock_->start();
}

void BouncingDotsView::hideEvent(QHideEvent*)
{
    clock_->stop();
    progress_.stop();
}

void BouncingDotsView::tick()
{
    previousPhase_ = phase_;
    phase_ = (phase_ + 1) % 3;
    progress_.stop();
    // With motion off the highlight steps from dot to dot without easing between them.
    if (Motion::isEnabled())
        progress_.start();
    else
        update();
}

void BouncingDotsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal t = progress_.state() == QAbstractAnimation::Running
                        ? Motion::easeInOut(progress_.currentValue().toReal())
                        : 1.0;
    for (int i = 0; i < 3; ++i) {
        auto target = [&](int phase) { return i == phase ? 1.0 : 0.0; };
        const qreal lit = target(previousPhase_) + (target(phase_) - target(previousPhase_)) * t;
        const qreal scale = 0.7 + (1.5 - 0.7) * lit;
        const qreal opacity = 0.3 + (1.0 - 0.3) * lit;
        const QPointF centre(4.5 + i * 9.0, height() / 2.0);
        const qreal r = 2.5 * scale;
        p.setBrush(Color::white(opacity));
        p.drawEllipse(centre, r, r);
    }
}

ThinkingRow::ThinkingRow(QWidget* parent)
    : GlassCapsule(parent)
{
    setObjectName(QStringLiteral("ThinkingRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);
    dots_ = new BouncingDotsView(this);
    label_ = makeLabel(12, 0.85, this);
    row->addWidget(dots_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    Accessibility::setOutcomeLine(this);
    refreshText();
}

QString ThinkingRow::text() const
{
    return label_->text();
}

void ThinkingRow::refreshText()
{
    label_->setText(ZeredStrings::shared().isFrench() ? QStringLiteral("Zered réfléchit…")
                                                      : QStringLiteral("Zered is thinking…"));
    setAccessibleName(label_->text());
}

} // namespace zered
