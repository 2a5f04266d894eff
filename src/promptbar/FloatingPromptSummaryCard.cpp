#include "promptbar/FloatingPromptSummaryCard.h"

#include "design/Color.h"
#include "design/Compositor.h"
#include "design/FittedScroll.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Labels.h"
#include "design/ZeredStrings.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <cmath>

namespace zered {

namespace {

constexpr int kIdealWidth = 520;
constexpr int kMinWidth = 480;
constexpr int kMaxWidth = 580;
constexpr qreal kRadius = 22;
constexpr int kBarHeight = 4;
constexpr int kBottomPadding = 12;
// Under the sections, inside the glass: scrolled sections end there, not at the glass's edge.
constexpr int kSectionsBottomInset = 18;
// On a short screen the sections keep at least this much room: a header and two rows.
constexpr int kLeastSectionsHeight = 96;

const Shadow& cardShadow()
{
    static const Shadow s{QColor(0, 0, 0, int(0.45 * 255)), 20, QPointF(0, 8)};
    return s;
}

class SteadyClock final : public CountdownClock
{
public:
    SteadyClock() { timer_.start(); }
    qint64 nowMs() const override { return timer_.elapsed(); }

private:
    QElapsedTimer timer_;
};

// The glass body sized as the design asks: 480 to 580 wide, 520 when nothing else decides.
class CardBody final : public QWidget
{
public:
    using QWidget::QWidget;
    QSize sizeHint() const override
    {
        const QSize content = layout() ? layout()->sizeHint() : QSize();
        return {std::clamp(std::max(kIdealWidth, content.width()), kMinWidth, kMaxWidth),
                content.height()};
    }
};

bool isListMarker(QChar c)
{
    return c == QLatin1Char('-') || c == QChar(0x2022) || c == QLatin1Char('*') ||
           c == QChar(0x2013);
}

QString trimSpacesAndTabs(const QString& text)
{
    int begin = 0;
    int end = int(text.size());
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Offsets of the grapheme boundaries, so "characters" are what the user sees.
QList<int> graphemeBoundaries(const QString& text)
{
    QList<int> bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int pos = 0;
    while ((pos = int(finder.toNextBoundary())) != -1)
        bounds.append(pos);
    return bounds;
}

QWidget* accentBar(QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setFixedSize(12, 3);
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, Color::zeredAccent());
    bar->setPalette(pal);
    return bar;
}

QFont spaced(QFont font, qreal spacing)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

QWidget* sectionHeader(const QString& title, int count, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(accentBar(header), 0, Qt::AlignVCenter);
    auto* titleLabel =
        Labels::text(title.toUpper(), spaced(Fonts::instrumentSans(10, QFont::DemiBold), 2),
                     Color::white(0.78), header);
    titleLabel->setObjectName(QStringLiteral("sectionTitle"));
    row->addWidget(titleLabel);
    auto* dot = Labels::text(QStringLiteral("\u2022"), Fonts::instrumentSans(10, QFont::DemiBold),
                             Color::white(0.4), header);
    dot->setContentsMargins(2, 0, 2, 0);
    row->addWidget(dot);
    auto* countLabel =
        Labels::text(QString::number(count), spaced(Fonts::instrumentSans(10, QFont::DemiBold), 1),
                     Color::white(0.35), header);
    countLabel->setObjectName(QStringLiteral("sectionCount"));
    row->addWidget(countLabel);
    row->addStretch(1);
    return header;
}

QWidget* itemRow(const QString& symbol, qreal symbolSize, Symbols::Weight weight,
                 const QColor& symbolColor, const QString& text, const QFont& font,
                 const QColor& color, QWidget* parent)
{
    auto* rowWidget = new QWidget(parent);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(Labels::symbol(symbol, symbolColor, symbolSize, weight, rowWidget), 0,
                   Qt::AlignVCenter);
    auto* label = new ElidedLabel(text, Qt::ElideRight, rowWidget);
    label->setObjectName(QStringLiteral("itemText"));
    label->setFont(font);
    Labels::setTextColor(label, color);
    row->addWidget(label, 0);
    row->addStretch(1);
    return rowWidget;
}

} // namespace

CountdownClock& CountdownClock::steady()
{
    static SteadyClock clock;
    return clock;
}

FloatingPromptSummaryCard::FloatingPromptSummaryCard(const PromptSummary& summary,
                                                     std::function<void()> onDismiss,
                                                     CountdownClock& clock, QWidget* parent)
    : QWidget(parent)
    , summary_(summary)
    , onDismiss_(std::move(onDismiss))
    , clock_(clock)
{
    const auto name = [this] {
        setAccessibleName(ZeredStrings::shared().isFrench()
                              ? QStringLiteral("R\u00e9sum\u00e9 du prompt")
                              : QStringLiteral("Prompt summary"));
    };
    name();
    connect(&ZeredStrings::shared(), &ZeredStrings::languageChanged, this, name);
    setAttribute(Qt::WA_TranslucentBackground);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, kBottomPadding);
    outer->setSpacing(0);

    body_ = new CardBody(this);
    body_->setObjectName(QStringLiteral("summaryBody"));
    body_->setMinimumWidth(kMinWidth);
    body_->setMaximumWidth(kMaxWidth);
    body_->setAttribute(Qt::WA_Hover);
    body_->installEventFilter(this);
    outer->addWidget(body_, 0, Qt::AlignHCenter);

    // The progress bar stays along the top; the sections scroll under it when they must.
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, kBarHeight, 0, kSectionsBottomInset);
    column->setSpacing(0);
    auto* content = new QWidget;
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(20, 16, 20, 0);
    sections->setSpacing(16);
    buildSections(sections);
    sectionsArea_ = new FittedScroll(
        std::clamp(std::max(kIdealWidth, sections->sizeHint().width()), kMinWidth, kMaxWidth),
        body_);
    sectionsArea_->setWidget(content);
    content->setAutoFillBackground(false);
    column->addWidget(sectionsArea_);

    dismissTimer_.setSingleShot(true);
    connect(&dismissTimer_, &QTimer::timeout, this, [this] {
        if (!running_)
            return;
        const qint64 deadline = runStartMs_ + qint64(std::llround(runDuration_ * 1000));
        const qint64 left = deadline - clock_.nowMs();
        if (left <= 0)
            dismiss();
        else
            dismissTimer_.start(int(left));
    });
    connect(&hover_, &Tween::changed, body_, qOverload<>(&QWidget::update));
    connect(&bar_, &Tween::changed, body_, qOverload<>(&QWidget::update));
    frameTimer_.setInterval(16);
    connect(&frameTimer_, &QTimer::timeout, this, &FloatingPromptSummaryCard::tick);
}

QString FloatingPromptSummaryCard::conciseItemText(const QString& item)
{
    QString text = item.trimmed();
    if (text.isEmpty())
        return {};
    while (!text.isEmpty() && isListMarker(text.front())) {
        text = trimSpacesAndTabs(text.mid(1));
        if (text.isEmpty())
            return {};
    }
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('?') ||
            c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            text.truncate(i);
            break;
        }
    }
    const QList<int> bounds = graphemeBoundaries(text);
    // bounds holds every boundary after the start, so its size is the character count.
    if (bounds.size() < 49)
        return text;
    return trimSpacesAndTabs(text.left(bounds.at(47))) + QStringLiteral("\u2026");
}

void FloatingPromptSummaryCard::buildSections(QVBoxLayout* layout)
{
    const bool fr = ZeredStrings::shared().isFrench();
    auto addSection = [&](const QString& title, int count,
                          const std::function<void(QVBoxLayout*, QWidget*)>& fill) {
        auto* section = new QWidget(layout->parentWidget());
        auto* col = new QVBoxLayout(section);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        col->addWidget(sectionHeader(title, count, section));
        auto* rows = new QVBoxLayout;
        rows->setSpacing(8);
        fill(rows, section);
        col->addLayout(rows);
        layout->addWidget(section);
    };
    auto checkRows = [&](const QStringList& items, int limit) {
        return [items, limit](QVBoxLayout* rows, QWidget* parent) {
            for (int i = 0; i < std::min<int>(limit, int(items.size())); ++i)
                rows->addWidget(
                    itemRow(QStringLiteral("checkmark.circle.fill"), 14, Symbols::Weight::semibold,
                            Color::zeredAccent(), conciseItemText(items.at(i)),
                            Fonts::instrumentSans(14, QFont::Medium), Color::white(1.0), parent));
        };
    };

    if (!summary_.understood.isEmpty())
        addSection(fr ? QStringLiteral("Zered a compris") : QStringLiteral("What Zered understood"),
                   std::min<int>(5, int(summary_.understood.size())),
                   checkRows(summary_.understood, 5));
    if (!summary_.included.isEmpty())
        addSection(
            fr ? QStringLiteral("Inclus dans le prompt") : QStringLiteral("Included in the prompt"),
            std::min<int>(5, int(summary_.included.size())), checkRows(summary_.included, 5));
    if (!summary_.assumptions.isEmpty()) {
        const QStringList items = summary_.assumptions;
        addSection(
            fr ? QStringLiteral("Hypoth\u00e8ses") : QStringLiteral("Assumptions"),
            std::min<int>(3, int(items.size())), [items](QVBoxLayout* rows, QWidget* parent) {
                for (int i = 0; i < std::min<int>(3, int(items.size())); ++i)
                    rows->addWidget(itemRow(QStringLiteral("exclamationmark.triangle.fill"), 12,
                                            Symbols::Weight::semibold, Color::zeredPeach(),
                                            conciseItemText(items.at(i)),
                                            Fonts::instrumentSans(13, QFont::Normal),
                                            Color::white(0.78), parent));
            });
    }
    if (!summary_.documentsUsed.isEmpty()) {
        const auto docs = summary_.documentsUsed;
        addSection(
            fr ? QStringLiteral("Documents consult\u00e9s") : QStringLiteral("Documents used"),
            int(docs.size()), [docs](QVBoxLayout* rows, QWidget* parent) {
                for (const auto& doc : docs) {
                    auto* rowWidget = new QWidget(parent);
                    auto* row = new QHBoxLayout(rowWidget);
                    row->setContentsMargins(0, 0, 0, 0);
                    row->setSpacing(10);
                    row->addWidget(Labels::symbol(QStringLiteral("doc.fill"),
                                                  Color::zeredLavender(), 12,
                                                  Symbols::Weight::medium, rowWidget));
                    // One line: a long title is cut at its end instead of widening
                    // the card past its maximum.
                    auto* title = new ElidedLabel(doc.title.isEmpty() ? doc.id : doc.title,
                                                  Qt::ElideRight, rowWidget);
                    title->setFont(Fonts::instrumentSans(13, QFont::Medium));
                    Labels::setTextColor(title, Color::white(1.0));
                    title->setObjectName(QStringLiteral("itemText"));
                    row->addWidget(title);
                    if (doc.chunksUsed && *doc.chunksUsed >= 1) {
                        auto* chunks = Labels::text(
                            QStringLiteral("\u2022  ") + QString::number(*doc.chunksUsed),
                            Fonts::instrumentSans(11, QFont::Medium), Color::white(0.5), rowWidget);
                        chunks->setObjectName(QStringLiteral("chunks"));
                        row->addWidget(chunks);
                    }
                    row->addStretch(1);
                    rows->addWidget(rowWidget);
                }
            });
    }
}

double FloatingPromptSummaryCard::visualProgress() const
{
    if (!running_)
        return progressAtRunStart_;
    const double elapsed = double(clock_.nowMs() - runStartMs_) / 1000.0;
    const double f = std::clamp(elapsed / runDuration_, 0.0, 1.0);
    return progressAtRunStart_ + f * (1.0 - progressAtRunStart_);
}

void FloatingPromptSummaryCard::startRun(double remainingSeconds, double startProgress)
{
    if (remainingSeconds <= 0) {
        dismiss();
        return;
    }
    runDuration_ = remainingSeconds;
    runStartMs_ = clock_.nowMs();
    progressAtRunStart_ = startProgress;
    running_ = true;
    dismissTimer_.start(int(std::ceil(remainingSeconds * 1000)));
    frameTimer_.start();
    body_->update();
}

void FloatingPromptSummaryCard::pauseRun()
{
    if (isHovering_)
        return;
    isHovering_ = true;
    animateHover();
    dismissTimer_.stop();
    frameTimer_.stop();
    progressAtRunStart_ = visualProgress();
    running_ = false;
    body_->update();
}

void FloatingPromptSummaryCard::handleHover(bool inside)
{
    if (inside) {
        pauseRun();
        return;
    }
    if (!isHovering_)
        return;
    isHovering_ = false;
    animateHover();
    startRun(totalDuration * (1.0 - progressAtRunStart_), progressAtRunStart_);
    body_->update();
}

void FloatingPromptSummaryCard::animateHover()
{
    // Each starts from where it stands, so a quick in-and-out never jumps.
    hover_.animateTo(isHovering_ ? 1.0 : 0.0, Curve::springy(0.28, 0.85));
    bar_.animateTo(isHovering_ ? 5.0 : 4.0, Curve::easeInOut(0.18));
}

void FloatingPromptSummaryCard::tick()
{
    if (running_ && clock_.nowMs() >= runStartMs_ + qint64(std::llround(runDuration_ * 1000))) {
        dismiss();
        return;
    }
    body_->update();
}

void FloatingPromptSummaryCard::dismiss()
{
    progressAtRunStart_ = visualProgress();
    running_ = false;
    dismissTimer_.stop();
    frameTimer_.stop();
    if (dismissed_)
        return;
    dismissed_ = true;
    // The owner usually deletes the card from here: nothing may touch members afterwards.
    if (onDismiss_) {
        auto callback = onDismiss_;
        callback();
    }
}

void FloatingPromptSummaryCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!started_ && !dismissed_) {
        started_ = true;
        startRun(totalDuration, 0.0);
    }
}

void FloatingPromptSummaryCard::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Removed by its owner (not merely hidden with the panel): the pending dismissal goes, and
    // showing the card again starts a fresh countdown.
    if (isHidden()) {
        running_ = false;
        dismissTimer_.stop();
        frameTimer_.stop();
        started_ = false;
        isHovering_ = false;
        hover_.setNow(0);
        bar_.setNow(4);
    }
}

int FloatingPromptSummaryCard::naturalHeight() const
{
    return kBarHeight + sectionsArea_->contentHeight() + kSectionsBottomInset + kBottomPadding;
}

int FloatingPromptSummaryCard::leastHeight() const
{
    return std::min(naturalHeight(),
                    kBarHeight + kLeastSectionsHeight + kSectionsBottomInset + kBottomPadding);
}

void FloatingPromptSummaryCard::setHeightLimit(int height)
{
    sectionsArea_->setHeightLimit(
        height >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX
                                  : height - kBarHeight - kSectionsBottomInset - kBottomPadding);
}

QPainterPath FloatingPromptSummaryCard::shadowShape() const
{
    return Glass::roundedRect(QRectF(body_->geometry()), kRadius);
}

Shadow FloatingPromptSummaryCard::castShadow() const
{
    return cardShadow();
}

void FloatingPromptSummaryCard::paintEvent(QPaintEvent*)
{}

bool FloatingPromptSummaryCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == body_) {
        switch (event->type()) {
        case QEvent::Enter:
            handleHover(true);
            break;
        case QEvent::Leave:
            handleHover(false);
            break;
        case QEvent::Paint:
            paintBody(body_);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FloatingPromptSummaryCard::paintBody(QWidget* body)
{
    QPainter p(body);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(body->rect());
    if (hoverAmount() != 0) {
        const qreal scale = 1.0 + 0.005 * hoverAmount();
        p.translate(r.center());
        p.scale(scale, scale);
        p.translate(-r.center());
    }
    const double hover = std::clamp(hoverAmount(), 0.0, 1.0);
    const QPainterPath shape = Glass::roundedRect(r, kRadius);
    Glass::paintFill(p, shape, Color::zeredSmoke());

    p.save();
    p.setRenderHint(QPainter::Antialiasing, Glass::blends(p));
    p.setClipPath(shape);
    const qreal barHeight = bar_.value();
    p.fillRect(QRectF(0, 0, r.width(), barHeight), Color::white(0.08));
    const qreal fillWidth = std::max(0.0, r.width() * visualProgress());
    if (fillWidth > 0) {
        const QRectF fill(0, 0, fillWidth, barHeight);
        QLinearGradient gradient(fill.topLeft(), fill.topRight());
        gradient.setColorAt(0, Color::zeredAccent());
        gradient.setColorAt(1, Color::mix(Color::zeredAccent(), Color::zeredLime(), hover));
        p.fillRect(fill, gradient);
        p.fillRect(QRectF(0, 0, fillWidth, 1), Color::white(0.35));
    }
    p.restore();

    Glass::paintInnerBorder(p, shape,
                            Color::mix(Color::withOpacity(Color::zeredPink(), 0.2),
                                       Color::withOpacity(Color::zeredAccent(), 0.32), hover));
}

} // namespace zered
