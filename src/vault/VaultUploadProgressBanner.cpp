#include "vault/VaultUploadProgressBanner.h"

#include "design/Accessibility.h"
#include "design/ActivityIndicator.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/PacedAnimation.h"
#include "design/PillButton.h"
#include "design/Shadow.h"
#include "design/Symbols.h"
#include "design/Transition.h"
#include "design/Tween.h"
#include "vault/VaultItemSaver.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

namespace zered {

namespace {

constexpr Spring presenceSpring{VaultUploadProgressService::springResponse,
                                VaultUploadProgressService::springDampingFraction};
constexpr Spring bounceUp{0.25, 0.35};
constexpr Spring bounceBack{0.3, 0.65};
constexpr int bounceHoldMs = 250;
constexpr int stepMs = 200;
constexpr int dotMs = 250;
constexpr qreal dotDelay = 0.05;
constexpr qreal hiddenOffset = -20;
constexpr int iconBlock = 36;
constexpr int spinnerDiameter = 20;
constexpr int dotSize = 6;
constexpr int dotSpacing = 5;

const Shadow& cardShadow()
{
    static const Shadow shadow{Color::withOpacity(Qt::black, 0.1), 24, QPointF(0, 8)};
    return shadow;
}

QFont titleFont()
{
    return Fonts::instrumentSans(13, QFont::DemiBold);
}
QFont lineFont()
{
    return Fonts::instrumentSans(11, QFont::Medium);
}

qreal eased(qreal t)
{
    return Motion::easeInOut(std::clamp<qreal>(t, 0, 1));
}

QVariantAnimation* clock(QObject* parent, int ms, qreal end)
{
    auto* animation = new PacedAnimation(parent);
    animation->setStartValue(0.0);
    animation->setEndValue(end);
    animation->setDuration(ms);
    return animation;
}

} // namespace

VaultUploadProgressBanner::StepLook VaultUploadProgressBanner::look(const VaultUploadStep& step)
{
    switch (step.kind()) {
    case VaultUploadStep::Kind::Uploading:
        return {Color::hex(QStringLiteral("#567EFC")), QStringLiteral("Uploading"), {}, 1};
    case VaultUploadStep::Kind::Processing:
        return {Color::hex(QStringLiteral("#FF9F0A")), QStringLiteral("Processing"), {}, 2};
    case VaultUploadStep::Kind::Ready:
        return {Color::systemGreen(), QStringLiteral("Added to Vault"),
                QStringLiteral("checkmark.circle.fill"), 3};
    case VaultUploadStep::Kind::Unconfirmed:
        // Neither added nor failed: what became of it is not known.
        return {Color::hex(QStringLiteral("#FF9F0A")), QStringLiteral("Not Confirmed"),
                QStringLiteral("questionmark.circle"), 0};
    case VaultUploadStep::Kind::Failed:
        break;
    }
    return {Color::hex(QStringLiteral("#EB5E5E")), QStringLiteral("Upload Failed"),
            QStringLiteral("xmark.circle.fill"), 0};
}

VaultUploadProgressBanner::VaultUploadProgressBanner(VaultUploadProgressService* progress,
                                                     QWidget* parent)
    : QWidget(parent)
    , progress_(progress ? *progress : VaultUploadProgressService::shared())
    , shownStep_(progress_.step())
    , previousStep_(progress_.step())
{
    setObjectName(QStringLiteral("vaultUploadProgressBanner"));
    setAttribute(Qt::WA_TranslucentBackground);
    spinner_ = new ActivityIndicator(spinnerDiameter, this);
    spinner_->setFixedSize(spinner_->sizeHint());

    presence_ = new Tween(progress_.isVisible() ? 1 : 0, this);
    connect(presence_, &Tween::changed, this, &VaultUploadProgressBanner::place);
    iconScale_ = new Tween(1.0, this);
    connect(iconScale_, &Tween::changed, this, qOverload<>(&QWidget::update));
    stepAnimation_ = clock(this, stepMs, 1.0);
    connect(stepAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        stepBlend_ = eased(v.toReal());
        followStep(shownStep_);
    });
    titleAnimation_ = clock(this, stepMs, 1.0);
    connect(titleAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        titleBlend_ = eased(v.toReal());
        update();
    });
    dotAnimation_ = clock(this, int(3 * dotDelay * 1000) + dotMs, 3 * dotDelay + dotMs / 1000.0);
    connect(dotAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        dotClock_ = v.toReal();
        update();
    });

    const StepLook first = look(shownStep_);
    for (int i = 0; i < 3; ++i)
        dotsFrom_[i] = dotsTo_[i] = i + 1 <= first.index ? first.color : Color::zeredLightGray();
    previousTitle_ = first.title;

    connect(&progress_, &VaultUploadProgressService::isVisibleChanged, this,
            &VaultUploadProgressBanner::followVisibility);
    connect(&progress_, &VaultUploadProgressService::stepChanged, this,
            [this](const VaultUploadStep& step) {
                const VaultUploadStep before = shownStep_;
                const StepLook was = look(before);
                const StepLook now = look(step);
                if (spinner_->isVisible() && !now.symbol.isEmpty())
                    previousSpinner_ = spinner_->grab();
                previousStep_ = before;
                shownStep_ = step;
                // The dots start from what they show now.
                for (int i = 0; i < 3; ++i) {
                    dotsFrom_[i] = dotColor(i + 1);
                    dotsTo_[i] = i + 1 <= now.index ? now.color : Color::zeredLightGray();
                }
                if (was.title != now.title)
                    previousTitle_ = was.title;
                // The symbol bounces once each time an import reaches ready.
                if (step.kind() == VaultUploadStep::Kind::Ready) {
                    if (!iconBounced_) {
                        iconBounced_ = true;
                        setIconScale(1.4, bounceUp);
                        QTimer::singleShot(bounceHoldMs, this,
                                           [this] { setIconScale(1.0, bounceBack); });
                    }
                } else {
                    iconBounced_ = false;
                    setIconScale(1.0, std::nullopt);
                }
                if (animates()) {
                    stepBlend_ = 0;
                    stepAnimation_->stop();
                    stepAnimation_->start();
                    dotClock_ = 0;
                    dotAnimation_->stop();
                    dotAnimation_->start();
                    if (was.title != now.title) {
                        titleBlend_ = 0;
                        titleAnimation_->stop();
                        titleAnimation_->start();
                    }
                } else {
                    stepBlend_ = titleBlend_ = 1;
                    dotClock_ = 3 * dotDelay + dotMs / 1000.0;
                }
                followStep(step);
                place();
                followName();
            });
    connect(&progress_, &VaultUploadProgressService::documentTitleChanged, this, [this] {
        place();
        followName();
    });

    if (parent)
        parent->installEventFilter(this);
    Accessibility::setOutcomeLine(this);
    followStep(shownStep_);
    followVisibility();
    followName();
}

QString VaultUploadProgressBanner::spokenText() const
{
    const StepLook now = look(shownStep_);
    QString text = now.title;
    if (const QString line = lineText(); !line.isEmpty())
        text += QStringLiteral(": ") + line;
    // How far an import still on its way has come; the last step and a failure say it in words.
    if (now.index > 0 && now.index < 3)
        text += QStringLiteral(", step %1 of 3").arg(now.index);
    return text;
}

void VaultUploadProgressBanner::followName()
{
    // A screen reader hears each step of the import as it comes, and how it ended.
    Accessibility::setOutcomeText(this, spokenText());
}

qreal VaultUploadProgressBanner::presence() const
{
    return presence_->value();
}

qreal VaultUploadProgressBanner::iconScale() const
{
    return iconScale_->value();
}

bool VaultUploadProgressBanner::animates() const
{
    return Transition::springFor(this, presenceSpring).has_value();
}

void VaultUploadProgressBanner::setIconScale(qreal scale, std::optional<Spring> spring)
{
    iconScale_->moveTo(scale, animates() ? spring : std::nullopt);
    update();
}

void VaultUploadProgressBanner::followVisibility()
{
    const bool visible = progress_.isVisible();
    // Clicks go through to the window while the card is hidden or leaving.
    setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    const qreal end = visible ? 1.0 : 0.0;
    // Already where it is going (a banner made while no import runs): nothing to move, and a
    // spring from 0 to 0 would tick for its whole settling time.
    if (!animates() || presence_->value() == end)
        presence_->setNow(end);
    else
        presence_->animateTo(end, Curve::springy(presenceSpring));
    place();
}

void VaultUploadProgressBanner::followStep(const VaultUploadStep& step)
{
    const StepLook now = look(step);
    const StepLook was = look(previousStep_);
    const bool spinning = now.symbol.isEmpty();
    spinner_->setVisible(spinning);
    spinner_->setColor(now.color);
    // The spinner fades in with the step's block, and with the card.
    const qreal opacity =
        std::clamp<qreal>(presence(), 0, 1) * (was.symbol.isEmpty() ? 1.0 : stepBlend_);
    if (spinning && opacity < 1.0) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(spinner_->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(spinner_);
            spinner_->setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    } else if (spinner_->graphicsEffect()) {
        spinner_->setGraphicsEffect(nullptr);
    }
    if (stepBlend_ >= 1.0)
        previousSpinner_ = QPixmap();
    update();
}

QString VaultUploadProgressBanner::titleText() const
{
    return look(shownStep_).title;
}

QColor VaultUploadProgressBanner::dotColor(int number) const
{
    const int i = std::clamp(number, 1, 3) - 1;
    const qreal t = eased((dotClock_ - dotDelay * number) / (dotMs / 1000.0));
    return Color::mix(dotsFrom_[i], dotsTo_[i], t);
}

QString VaultUploadProgressBanner::lineText() const
{
    if (!shownStep_.reason().isEmpty())
        return shownStep_.reason();
    return progress_.documentTitle();
}

int VaultUploadProgressBanner::cardHeight() const
{
    qreal column = QFontMetricsF(titleFont()).height();
    const qreal line = QFontMetricsF(lineFont()).height();
    if (!lineText().isEmpty())
        column += 2 + line;
    return std::max(minimumCardHeight, int(std::ceil(std::max<qreal>(iconBlock, column))) + 24);
}

QRect VaultUploadProgressBanner::cardRect() const
{
    const QMargins m = cardShadow().margins();
    return rect().marginsRemoved(m);
}

QSize VaultUploadProgressBanner::sizeHint() const
{
    const QMargins m = cardShadow().margins();
    const int available =
        parentWidget() ? parentWidget()->width() - m.left() - m.right() : maximumCardWidth;
    return {std::min(maximumCardWidth, std::max(0, available)) + m.left() + m.right(),
            cardHeight() + m.top() + m.bottom()};
}

void VaultUploadProgressBanner::place()
{
    QWidget* host = parentWidget();
    setVisible(presence() > 0.001 || progress_.isVisible());
    if (host) {
        const QSize size = sizeHint();
        const QMargins m = cardShadow().margins();
        const int offset =
            int(std::lround(hiddenOffset * (1 - std::clamp<qreal>(presence(), 0, 1.2))));
        setGeometry((host->width() - size.width()) / 2, topPadding + offset - m.top(), size.width(),
                    size.height());
        raise();
    }
    const QRect card = cardRect();
    spinner_->move(card.left() + 16 + (iconBlock - spinnerDiameter) / 2,
                   card.top() + (card.height() - spinnerDiameter) / 2);
    followTryAgain();
    followStep(shownStep_);
}

void VaultUploadProgressBanner::offerTryAgain(VaultItemSaver& saver)
{
    saver_ = &saver;
    tryAgain_ = new PillButton(this);
    tryAgain_->setText(QStringLiteral("Try again"));
    tryAgain_->setObjectName(QStringLiteral("vaultUploadTryAgain"));
    tryAgain_->setLook(PillButton::quiet(12, QMargins(10, 5, 10, 5)));
    tryAgain_->hide();
    connect(tryAgain_, &QAbstractButton::clicked, this, [this] {
        if (saver_)
            saver_->tryAgain();
    });
    connect(&saver, &VaultItemSaver::failedDraftChanged, this, &VaultUploadProgressBanner::place);
    place();
}

void VaultUploadProgressBanner::followTryAgain()
{
    if (!tryAgain_)
        return;
    const bool failed = shownStep_.kind() == VaultUploadStep::Kind::Failed ||
                        shownStep_.kind() == VaultUploadStep::Kind::Unconfirmed;
    const bool offered = failed && progress_.isVisible() && saver_ && saver_->failedDraft();
    if (offered) {
        tryAgain_->adjustSize();
        const QRect card = cardRect();
        tryAgain_->move(card.right() - 16 - tryAgain_->width(),
                        card.top() + (card.height() - tryAgain_->height()) / 2);
    }
    if (tryAgain_->isVisible() != offered)
        tryAgain_->setVisible(offered);
}

bool VaultUploadProgressBanner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
        QTimer::singleShot(0, this, &VaultUploadProgressBanner::place);
    return QWidget::eventFilter(watched, event);
}

void VaultUploadProgressBanner::paintIconBlock(QPainter& p, const QRectF& block,
                                               const VaultUploadStep& step, qreal opacity)
{
    const StepLook l = look(step);
    if (l.symbol.isEmpty())
        return;
    p.save();
    p.setOpacity(p.opacity() * opacity);
    const int box = Symbols::boxSize(15);
    p.translate(block.center());
    p.scale(iconScale(), iconScale());
    p.drawPixmap(QPointF(-box / 2.0, -box / 2.0),
                 Symbols::glyph(l.symbol, l.color, 15, Symbols::Weight::bold, devicePixelRatioF()));
    p.restore();
}

void VaultUploadProgressBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(std::clamp<qreal>(presence(), 0, 1));
    const QRectF card = cardRect();
    const StepLook now = look(shownStep_);
    const StepLook was = look(previousStep_);
    const QColor stepColor = Color::mix(was.color, now.color, stepBlend_);

    const QPainterPath shape = Glass::roundedRect(card, 20);
    Glass::paintShadow(p, shape, cardShadow());
    p.fillPath(shape, Qt::white);
    Glass::paintInnerBorder(p, shape, Color::withOpacity(stepColor, 0.18), 1);

    // Icon block: the tinted disc, then the old content fading out and the new fading in.
    const QRectF block(card.left() + 16, card.center().y() - iconBlock / 2.0, iconBlock, iconBlock);
    p.setPen(Qt::NoPen);
    p.setBrush(Color::withOpacity(stepColor, 0.12));
    p.drawEllipse(block);
    if (stepBlend_ < 1.0) {
        paintIconBlock(p, block, previousStep_, 1 - stepBlend_);
        if (!previousSpinner_.isNull()) {
            p.save();
            p.setOpacity(p.opacity() * (1 - stepBlend_));
            p.drawPixmap(spinner_->pos(), previousSpinner_);
            p.restore();
        }
    }
    paintIconBlock(p, block, shownStep_, stepBlend_);

    // Trailing element.
    const qreal right =
        card.right() - 16 - (tryAgain_ && tryAgain_->isVisible() ? tryAgain_->width() + 10 : 0);
    qreal trailingWidth;
    if (shownStep_.kind() == VaultUploadStep::Kind::Failed ||
        shownStep_.kind() == VaultUploadStep::Kind::Unconfirmed) {
        const int box = Symbols::boxSize(12);
        trailingWidth = box;
        const QColor warning = shownStep_.kind() == VaultUploadStep::Kind::Failed
                                   ? Color::zeredAccentPink()
                                   : now.color;
        p.drawPixmap(QPointF(right - box, card.center().y() - box / 2.0),
                     Symbols::glyph(QStringLiteral("exclamationmark.triangle.fill"), warning, 12,
                                    Symbols::Weight::regular, devicePixelRatioF()));
    } else {
        trailingWidth = 3 * dotSize + 2 * dotSpacing;
        qreal x = right - trailingWidth;
        for (int n = 1; n <= 3; ++n) {
            p.setBrush(dotColor(n));
            p.drawEllipse(QRectF(x, card.center().y() - dotSize / 2.0, dotSize, dotSize));
            x += dotSize + dotSpacing;
        }
    }

    // Texts: the step title and the document's title. A failure's own message is not shown: the
    // title already says the import failed; its reason, when it has one, takes the second line.
    const qreal left = block.right() + 12;
    const qreal width = std::max<qreal>(0, right - trailingWidth - 12 - left);
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF lineMetrics(lineFont());
    const QString document = lineText();
    qreal column = titleMetrics.height();
    if (!document.isEmpty())
        column += 2 + lineMetrics.height();
    qreal y = card.center().y() - column / 2;
    p.setFont(titleFont());
    const QColor& ink = Color::charcoal();
    const qreal rise = 6;
    if (titleBlend_ < 1.0) {
        p.save();
        p.setOpacity(p.opacity() * (1 - titleBlend_));
        p.setPen(ink);
        p.drawText(QRectF(left, y - rise * titleBlend_, width, titleMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   titleMetrics.elidedText(previousTitle_, Qt::ElideRight, width));
        p.restore();
    }
    p.save();
    p.setOpacity(p.opacity() * titleBlend_);
    p.setPen(ink);
    p.drawText(QRectF(left, y + rise * (1 - titleBlend_), width, titleMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(now.title, Qt::ElideRight, width));
    p.restore();
    y += titleMetrics.height();
    p.setFont(lineFont());
    if (!document.isEmpty()) {
        y += 2;
        p.setPen(Color::zeredTextSecondary());
        p.drawText(QRectF(left, y, width, lineMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   lineMetrics.elidedText(document, Qt::ElideMiddle, width));
    }
}

} // namespace zered
