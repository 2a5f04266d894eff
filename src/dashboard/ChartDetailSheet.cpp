#include "dashboard/ChartDetailSheet.h"

#include "dashboard/DashboardParts.h"
#include "design/Color.h"
#include "design/Divider.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Labels.h"
#include "design/PillButton.h"
#include "design/RoundedBox.h"
#include "design/Shadow.h"
#include "design/ZeredStrings.h"
#include "platform/LocaleDates.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace zered {

using namespace DashboardParts;

namespace {

constexpr qreal xLabelHeight = 18;
constexpr qreal topInset = 6;
constexpr qreal yLabelGap = 6;
// The average label stands this far beyond the line's trailing end; the bubble this far above
// the plot.
constexpr qreal averageLabelGap = 8;
constexpr qreal bubbleGap = 6;

QFont axisFont()
{
    return Fonts::instrumentSans(9, QFont::Medium);
}

QFont averageFont()
{
    return Fonts::instrumentSans(8, QFont::Medium);
}

QPen dashed(const QColor& color, qreal opacity, QList<qreal> pattern)
{
    QPen pen(Color::withOpacity(color, opacity), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    pen.setDashPattern(pattern);
    return pen;
}

// A transparent layer over the chart's host on which the chart draws what stands beyond its own
// rectangle. It follows the host's size and lets every click through.
class AnnotationLayer : public QWidget
{
public:
    AnnotationLayer(const DailyBarChart* chart, QWidget* host)
        : QWidget(host)
        , chart_(chart)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        host->installEventFilter(this);
        setGeometry(host->rect());
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override
    {
        if (!chart_ || !chart_->isVisible())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        chart_->paintBubble(p, QPointF(chart_->mapTo(parentWidget(), QPoint())));
    }

private:
    QPointer<const DailyBarChart> chart_;
};

} // namespace

DailyBarChart::DailyBarChart(DetailSheetKind kind, QList<ZeredDayCount> series, double average,
                             const QColor& color, ZeredStrings& strings, QWidget* parent)
    : QWidget(parent)
    , kind_(kind)
    , series_(std::move(series))
    , average_(average)
    , color_(color)
    , strings_(strings)
{
    setMouseTracking(true);
    setFixedHeight(160);
    retranslate();
    valueTicks_ = ChartLogic::valueTicks(double(series_.maxCount()));
    dateTicks_ = series_.dateTicks();
}

double DailyBarChart::yMax() const
{
    return std::max(valueTicks_.isEmpty() ? 1.0 : valueTicks_.last(), 1.0);
}

QString DailyBarChart::valueLabel(double value) const
{
    if (kind_ == DetailSheetKind::timeSaved)
        return ChartLogic::timeSavedAxisLabel(value).value_or(QString());
    return QLocale::system().toString(qint64(value));
}

QStringList DailyBarChart::valueLabels() const
{
    QStringList labels;
    for (const double v : valueTicks_)
        labels.append(valueLabel(v));
    return labels;
}

QSizeF DailyBarChart::averageLabelSize() const
{
    const QFontMetricsF fm(averageFont());
    return QSizeF(fm.horizontalAdvance(averageLabelText()) + 8, fm.height() + 4);
}

QRectF DailyBarChart::plotRect() const
{
    const QFontMetricsF fm(axisFont());
    qreal labelWidth = 0;
    for (const double v : valueTicks_)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(valueLabel(v)));
    // The trailing side holds the value labels and, beside the line's end, the average label.
    const qreal trailing =
        std::max(labelWidth + yLabelGap, averageLabelGap + averageLabelSize().width());
    return QRectF(0, topInset, width() - trailing, height() - topInset - xLabelHeight);
}

QRectF DailyBarChart::barRect(qsizetype index) const
{
    return barRect(index, plotRect());
}

QRectF DailyBarChart::barRect(qsizetype index, const QRectF& plot) const
{
    const double span = double(series_.domainEnd() - series_.domainStart());
    const auto xAt = [&](qint64 ms) {
        return plot.left() + double(ms - series_.domainStart()) / span * plot.width();
    };
    qreal left = xAt(series_.dayStart(index));
    qreal right = xAt(series_.dayEnd(index));
    // Each bar spans its day less a small gap, and stays at least a pixel wide.
    const qreal gap = (right - left) > 4 ? (right - left) * 0.12 : 0;
    left += gap;
    right -= gap;
    if (right - left < 1) {
        const qreal middle = (left + right) / 2;
        left = middle - 0.5;
        right = middle + 0.5;
    }
    const qreal h = double(series_.buckets()[index].count) / yMax() * plot.height();
    return QRectF(left, plot.bottom() - h, right - left, h);
}

std::optional<ZeredDayCount> DailyBarChart::selectedDay() const
{
    return selected_;
}

void DailyBarChart::updateSelection(std::optional<QPointF> position)
{
    const std::optional<QRectF> before = bubbleRect();
    if (!position) {
        if (selected_) {
            selected_.reset();
            update();
            updateBubble(before);
        }
        return;
    }
    const QRectF plot = plotRect();
    const std::optional<qint64> date = ChartLogic::dateAt(
        position->x() - plot.left(), plot.width(), series_.domainStart(), series_.domainEnd());
    // Outside the plotted dates the selection stays as it is.
    if (!date)
        return;
    const std::optional<qsizetype> nearest = series_.nearestDay(*date);
    const std::optional<ZeredDayCount> next =
        nearest ? std::optional<ZeredDayCount>(series_.buckets()[*nearest]) : std::nullopt;
    if ((next ? next->id : QUuid()) == (selected_ ? selected_->id : QUuid()))
        return;
    selected_ = next;
    update();
    updateBubble(before);
}

void DailyBarChart::updateBubble(const std::optional<QRectF>& before)
{
    if (!annotations_)
        return;
    // Only where the bubble was and is: the layer spans the whole host.
    const QPoint origin = mapTo(annotations_->parentWidget(), QPoint());
    for (const std::optional<QRectF>& r : {before, bubbleRect()}) {
        if (r)
            annotations_->update(r->translated(origin).toAlignedRect().adjusted(-8, -8, 8, 8));
    }
}

void DailyBarChart::retranslate()
{
    setAccessibleName(strings_.isFrench() ? QStringLiteral("Graphique") : QStringLiteral("Chart"));
    // The dates, the average label and the bubble are written anew in the language.
    update();
    if (annotations_)
        annotations_->update();
}

void DailyBarChart::setAnnotationHost(QWidget* host)
{
    if (annotations_)
        annotations_->deleteLater();
    annotations_ = host ? new AnnotationLayer(this, host) : nullptr;
}

QList<QPair<QString, QRectF>> DailyBarChart::dateLabels() const
{
    QList<QPair<QString, QRectF>> labels;
    const QRectF plot = plotRect();
    const QFontMetricsF fm(axisFont());
    const double span = double(series_.domainEnd() - series_.domainStart());
    qreal lastLabelEnd = -1e9;
    for (const qint64 tick : dateTicks_) {
        const qreal x = plot.left() + double(tick - series_.domainStart()) / span * plot.width();
        const QString text =
            LocaleDates::dayMonth(QDateTime::fromMSecsSinceEpoch(tick), strings_.dateLocale());
        const qreal w = fm.horizontalAdvance(text);
        // A label starts at its grid line; one that would leave the plot slides back into it,
        // and one that would touch the label before it is left out.
        const qreal left = std::min(x + 2, plot.right() - w);
        if (left <= lastLabelEnd + 4)
            continue;
        labels.append({text, QRectF(left, plot.bottom() + 3, w + 1, xLabelHeight - 3)});
        lastLabelEnd = left + w;
    }
    return labels;
}

QString DailyBarChart::averageLabelText() const
{
    return ChartLogic::averageLabel(kind_, average_, strings_.isFrench());
}

qreal DailyBarChart::averageY(const QRectF& plot) const
{
    return plot.bottom() - average_ / yMax() * plot.height();
}

QRectF DailyBarChart::averageLabelRect() const
{
    const QRectF plot = plotRect();
    const QSizeF size = averageLabelSize();
    QRectF r(QPointF(plot.right() + averageLabelGap, averageY(plot) - size.height() / 2), size);
    r.moveTop(std::clamp(r.top(), 0.0, std::max(0.0, plot.bottom() - size.height())));
    return r;
}

QList<QPair<QString, QRectF>> DailyBarChart::drawnValueLabels() const
{
    QList<QPair<QString, QRectF>> labels;
    const QRectF plot = plotRect();
    const QFontMetricsF fm(axisFont());
    const QRectF average = averageLabelRect();
    for (const double v : valueTicks_) {
        const QString text = valueLabel(v);
        if (text.isEmpty())
            continue;
        const qreal y = plot.bottom() - v / yMax() * plot.height();
        const QRectF r(plot.right() + yLabelGap, y - fm.height() / 2,
                       fm.horizontalAdvance(text) + 1, fm.height());
        if (r.intersects(average))
            continue;
        labels.append({text, r});
    }
    return labels;
}

QStringList DailyBarChart::bubbleLines() const
{
    return selected_ ? ChartLogic::bubbleLines(kind_, *selected_, strings_.dateLocale())
                     : QStringList();
}

std::optional<QRectF> DailyBarChart::bubbleRect() const
{
    if (!selected_)
        return std::nullopt;
    const QRectF plot = plotRect();
    const double span = double(series_.domainEnd() - series_.domainStart());
    const qreal x =
        plot.left() +
        double(selected_->date.toMSecsSinceEpoch() - series_.domainStart()) / span * plot.width();
    const QStringList lines = bubbleLines();
    const QFontMetricsF dfm(Fonts::instrumentSans(9));
    const QFontMetricsF vfm(Fonts::instrumentSans(11, QFont::DemiBold));
    const qreal textWidth =
        std::max(dfm.horizontalAdvance(lines.value(0)), vfm.horizontalAdvance(lines.value(1)));
    const QSizeF size(textWidth + 20, 6 + dfm.height() + 3 + vfm.height() + 6);
    // Centred over the rule, its bottom a little above the plot; kept over the chart's width.
    QRectF bubble(QPointF(x - size.width() / 2, plot.top() - bubbleGap - size.height()), size);
    bubble.moveLeft(std::clamp(bubble.left(), 0.0, std::max(0.0, width() - size.width())));
    return bubble;
}

void DailyBarChart::paintBubble(QPainter& p, QPointF origin) const
{
    const std::optional<QRectF> placed = bubbleRect();
    if (!placed)
        return;
    const QRectF bubble = placed->translated(origin);
    const QStringList lines = bubbleLines();
    const QFont dateFont = Fonts::instrumentSans(9);
    const QFont valueFont = Fonts::instrumentSans(11, QFont::DemiBold);
    const QFontMetricsF dfm(dateFont);
    const QFontMetricsF vfm(valueFont);
    const QPainterPath shape = Glass::roundedRect(bubble, 8);
    Glass::paintShadow(p, shape, Shadow{Color::withOpacity(Qt::black, 0.1), 6, QPointF(0, 2)});
    p.fillPath(shape, Qt::white);
    p.setFont(dateFont);
    p.setPen(Color::zeredTextSecondary());
    p.drawText(QRectF(bubble.left() + 10, bubble.top() + 6, bubble.width() - 20 + 1, dfm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, lines.value(0));
    p.setFont(valueFont);
    p.setPen(color_);
    p.drawText(QRectF(bubble.left() + 10, bubble.top() + 6 + dfm.height() + 3,
                      bubble.width() - 20 + 1, vfm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, lines.value(1));
}

void DailyBarChart::mouseMoveEvent(QMouseEvent* event)
{
    updateSelection(event->position());
}

void DailyBarChart::leaveEvent(QEvent*)
{
    updateSelection(std::nullopt);
}

void DailyBarChart::resizeEvent(QResizeEvent*)
{
    barsCache_ = QPixmap();
}

void DailyBarChart::paintBars(QPainter& p, std::optional<qsizetype> solid) const
{
    const QRectF plot = plotRect();
    const auto paintOne = [&](qsizetype i, qreal bottomOpacity) {
        const QRectF r = barRect(i, plot);
        if (r.height() <= 0)
            return;
        QLinearGradient gradient(r.topLeft(), r.bottomLeft());
        gradient.setColorAt(0, color_);
        gradient.setColorAt(1, Color::withOpacity(color_, bottomOpacity));
        const qreal radius = std::min({5.0, r.width() / 2, r.height() / 2});
        if (radius >= 1)
            p.fillPath(Glass::roundedRect(r, radius), gradient);
        else
            p.fillRect(r, gradient);
    };
    if (solid) {
        paintOne(*solid, 1.0);
        return;
    }
    for (qsizetype i = 0; i < series_.buckets().size(); ++i)
        paintOne(i, 0.5);
}

void DailyBarChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect();
    p.setFont(axisFont());

    // Grid and axis labels.
    QPen grid(Color::zeredLightGray(), 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(grid);
    for (const double v : valueTicks_) {
        const qreal y = plot.bottom() - v / yMax() * plot.height();
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    p.setPen(Color::zeredGray());
    for (const auto& [text, rect] : drawnValueLabels())
        p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
    const double span = double(series_.domainEnd() - series_.domainStart());
    for (const qint64 tick : dateTicks_) {
        const qreal x = plot.left() + double(tick - series_.domainStart()) / span * plot.width();
        p.setPen(grid);
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    p.setPen(Color::zeredGray());
    for (const auto& [text, rect] : dateLabels())
        p.drawText(rect, Qt::AlignLeft | Qt::AlignTop, text);

    // Bars: the resting look is kept as a picture, so a hover only paints the solid bar over it.
    const qreal dpr = devicePixelRatioF();
    // The plot narrows or widens with the average label's language.
    if (barsCache_.isNull() || barsCache_.size() != size() * dpr || barsCachePlot_ != plot) {
        barsCachePlot_ = plot;
        barsCache_ = QPixmap(size() * dpr);
        barsCache_.setDevicePixelRatio(dpr);
        barsCache_.fill(Qt::transparent);
        QPainter cache(&barsCache_);
        cache.setRenderHint(QPainter::Antialiasing);
        paintBars(cache, std::nullopt);
    }
    std::optional<qsizetype> selectedIndex;
    if (selected_) {
        for (qsizetype i = 0; i < series_.buckets().size(); ++i) {
            if (series_.buckets()[i].id == selected_->id) {
                selectedIndex = i;
                break;
            }
        }
    }
    p.drawPixmap(0, 0, barsCache_);
    // The solid bar is opaque: drawn over its faded self, it hides it.
    if (selectedIndex)
        paintBars(p, selectedIndex);

    // Average line, and its label beside the line's trailing end.
    const qreal lineY = averageY(plot);
    p.setPen(dashed(color_, 0.6, {5, 5}));
    p.drawLine(QPointF(plot.left(), lineY), QPointF(plot.right(), lineY));
    const QRectF labelRect = averageLabelRect();
    p.fillPath(Glass::roundedRect(labelRect, 4), Color::white(0.8));
    p.setFont(averageFont());
    p.setPen(Color::withOpacity(color_, 0.8));
    p.drawText(labelRect, Qt::AlignCenter, averageLabelText());

    if (!selected_)
        return;
    // Selection: the dashed rule at the day's start; its bubble stands above the plot, on the
    // host's layer.
    const qreal x =
        plot.left() +
        double(selected_->date.toMSecsSinceEpoch() - series_.domainStart()) / span * plot.width();
    p.setPen(dashed(color_, 0.4, {4, 2}));
    p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
}

// ---------------------------------------------------------------------------------------------

namespace {

struct SheetTexts
{
    QString title;
    QString figure1Sub;
    QString figure2Label;
    QString figure2Sub;
    QString section;
};

SheetTexts textsFor(DetailSheetKind kind, bool french)
{
    const auto t = [french](const char* en, const char* fr) {
        return QString::fromUtf8(french ? fr : en);
    };
    switch (kind) {
    case DetailSheetKind::prompts:
        return {t("Prompts generated", "Prompts générés"),
                t("since the beginning", "depuis le début"), t("Average", "Moyenne"),
                t("prompts / day", "prompts / jour"), t("Activity per day", "Activité par jour")};
    case DetailSheetKind::words:
        return {t("Words added", "Mots ajoutés"),
                t("in all your prompts", "dans tous tes prompts depuis le début"),
                t("Average", "Moyenne"), t("words / day", "mots / jour"),
                t("Words per day", "Mots générés par jour")};
    case DetailSheetKind::timeSaved:
        break;
    }
    return {t("Time saved", "Temps gagné"), QString(), t("Average / day", "Moyenne / jour"),
            t("time saved per day", "temps gagné par jour"),
            t("Time saved per day", "Temps gagné par jour")};
}

// The caption's short bar in the series colour.
class CaptionBar : public QWidget
{
public:
    CaptionBar(const QColor& color, QWidget* parent)
        : QWidget(parent)
        , color_(color)
    {
        setFixedSize(14, 3);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

} // namespace

ChartDetailSheet::ChartDetailSheet(ChartSheetFigures figures, std::function<void()> dismiss,
                                   ZeredStrings& strings, QWidget* host)
    : ModalLayer(host)
    , figures_(std::move(figures))
    , strings_(strings)
    , average_(ChartLogic::averagePerDay(figures_.total, figures_.series.size()))
{
    setObjectName(QStringLiteral("chartDetailSheet"));
    setCardStyle(sheetBackground(), 16, Qt::transparent, 0,
                 Shadow{Color::withOpacity(Qt::black, 0.18), 30, QPointF(0, 10)});
    connect(this, &ModalLayer::dismissRequested, this, [dismiss] { dismiss(); });
    const QColor& c = figures_.color;

    auto* column = new QVBoxLayout(card());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(28, 28, 28, 24);
    auto* headings = new QVBoxLayout;
    headings->setSpacing(6);
    auto* captionRow = new QHBoxLayout;
    captionRow->setSpacing(8);
    captionRow->addWidget(new CaptionBar(c, card()));
    caption_ =
        Labels::text(QString(), Fonts::tracked(Fonts::instrumentSans(10, QFont::DemiBold), 2),
                     Color::zeredTextSecondary(), card(), Labels::Clicks::PassThrough);
    captionRow->addWidget(caption_);
    captionRow->addStretch(1);
    headings->addLayout(captionRow);
    title_ = Labels::text(QString(), Fonts::display(22, QFont::Bold), Qt::black, card(),
                          Labels::Clicks::PassThrough);
    headings->addWidget(title_);
    header->addLayout(headings);
    header->addStretch(1);
    auto* close = new PillButton(card());
    PillButton::Look closeLook;
    closeLook.symbol = QStringLiteral("xmark.circle.fill");
    closeLook.symbolSize = 22;
    closeLook.symbolColor = Color::zeredGray();
    closeLook.padding = {};
    closeLook.fill = Qt::transparent;
    close->setLook(closeLook);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QAbstractButton::clicked, this, [dismiss] { dismiss(); });
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    // Figures.
    auto* figuresRow = new QHBoxLayout;
    figuresRow->setContentsMargins(28, 0, 28, 24);
    figuresRow->setSpacing(0);
    const auto figure = [&](const QString& value, QLabel*& valueLabel, QLabel*& labelText,
                            QLabel*& sub) {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        valueLabel = Labels::text(value, Fonts::display(28, QFont::Black, -0.5), Qt::black, card(),
                                  Labels::Clicks::PassThrough);
        box->addWidget(valueLabel);
        auto* legend = new QHBoxLayout;
        legend->setSpacing(5);
        legend->addWidget(dot(c, 5, card()), 0, Qt::AlignVCenter);
        labelText = Labels::text(QString(), Fonts::instrumentSans(12, QFont::Medium),
                                 Color::zeredTextSecondary(), card(), Labels::Clicks::PassThrough);
        legend->addWidget(labelText);
        legend->addStretch(1);
        box->addLayout(legend);
        sub = Labels::text(QString(), Fonts::instrumentSans(10, QFont::Medium), Color::zeredGray(),
                           card(), Labels::Clicks::PassThrough);
        box->addWidget(sub);
        box->addStretch(1);
        return box;
    };
    QLabel* figure1Value = nullptr;
    figuresRow->addLayout(figure(figures_.totalText, figure1Value, figure1Label_, figure1Sub_));
    auto* rule = new Divider(card(), Color::zeredLightGray(), Qt::Vertical);
    rule->setFixedHeight(64);
    figuresRow->addSpacing(24);
    figuresRow->addWidget(rule, 0, Qt::AlignTop);
    figuresRow->addSpacing(24);
    figuresRow->addLayout(figure(ChartLogic::averageFigure(figures_.kind, average_), figure2Value_,
                                 figure2Label_, figure2Sub_));
    figuresRow->addStretch(1);
    column->addLayout(figuresRow);

    auto* dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(28, 0, 28, 0);
    dividerRow->addWidget(new Divider(card(), Color::zeredLightGray()));
    column->addLayout(dividerRow);

    auto* sectionRow = new QHBoxLayout;
    sectionRow->setContentsMargins(28, 20, 28, 12);
    sectionTitle_ = Labels::text(QString(), Fonts::instrumentSans(12, QFont::Medium),
                                 Color::zeredTextSecondary(), card(), Labels::Clicks::PassThrough);
    sectionRow->addWidget(sectionTitle_);
    column->addLayout(sectionRow);

    auto* chartRow = new QHBoxLayout;
    chartRow->setContentsMargins(28, 0, 28, 28);
    if (figures_.series.isEmpty()) {
        auto* box = new RoundedBox(card());
        box->setFill(Color::systemGray6());
        box->setCornerRadius(12);
        empty_ = box;
        empty_->setFixedHeight(160);
        auto* emptyLayout = new QVBoxLayout(empty_);
        emptyText_ = Labels::text(QString(), Fonts::instrumentSans(12, QFont::Medium),
                                  Color::zeredGray(), empty_, Labels::Clicks::PassThrough);
        emptyText_->setAlignment(Qt::AlignCenter);
        emptyLayout->addWidget(emptyText_);
        chartRow->addWidget(empty_);
    } else {
        chart_ = new DailyBarChart(figures_.kind, figures_.series, average_, c, strings, card());
        chartRow->addWidget(chart_);
        chart_->setAnnotationHost(card());
    }
    column->addLayout(chartRow);

    retranslate();
    connect(&strings_, &ZeredStrings::languageChanged, this, [this] {
        retranslate();
        if (chart_)
            chart_->retranslate();
    });
    setCardSize(QSizeF(520, column->sizeHint().height()));
}

void ChartDetailSheet::retranslate()
{
    const bool french = strings_.isFrench();
    const SheetTexts t = textsFor(figures_.kind, french);
    if (auto* close = card()->findChild<QAbstractButton*>(QStringLiteral("closeButton")))
        close->setAccessibleName(french ? QStringLiteral("Fermer") : QStringLiteral("Close"));
    caption_->setText(french ? QStringLiteral("TABLEAU DE BORD") : QStringLiteral("DASHBOARD"));
    title_->setText(t.title);
    figure1Label_->setText(t.title);
    figure1Sub_->setText(figures_.kind == DetailSheetKind::timeSaved
                             ? strings_.timeSavedText(figures_.prompts)
                             : t.figure1Sub);
    figure2Label_->setText(t.figure2Label);
    figure2Sub_->setText(t.figure2Sub);
    sectionTitle_->setText(t.section);
    setAccessibleName(t.title);
    if (emptyText_)
        emptyText_->setText(french ? QStringLiteral("Génère des prompts pour voir les données")
                                   : QStringLiteral("Generate prompts to see data"));
}

QStringList ChartDetailSheet::texts() const
{
    QStringList out;
    for (QLabel* l : card()->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            out.append(l->text());
    return out;
}

void ChartDetailSheet::mouseReleaseEvent(QMouseEvent* event)
{
    // A sheet closes by its button or Escape, not by a click beside it.
    event->accept();
}

ChartDetailSheet* PromptsDetailSheet(qint64 totalPrompts, QList<ZeredDayCount> promptsByDay,
                                     std::function<void()> dismiss, ZeredStrings& strings,
                                     QWidget* host)
{
    return new ChartDetailSheet({DetailSheetKind::prompts, totalPrompts,
                                 QString::number(totalPrompts), 0, std::move(promptsByDay),
                                 Qt::black},
                                std::move(dismiss), strings, host);
}

ChartDetailSheet* WordsDetailSheet(qint64 totalWords, QList<ZeredDayCount> wordsByDay,
                                   std::function<void()> dismiss, ZeredStrings& strings,
                                   QWidget* host)
{
    return new ChartDetailSheet({DetailSheetKind::words, totalWords, QString::number(totalWords), 0,
                                 std::move(wordsByDay), Color::zeredAccentPink()},
                                std::move(dismiss), strings, host);
}

ChartDetailSheet* TimeSavedDetailSheet(const QString& timeSavedDisplay, qint64 timeSavedMinutes,
                                       qint64 totalPrompts, QList<ZeredDayCount> timeSavedByDay,
                                       const QColor& accentColor, std::function<void()> dismiss,
                                       ZeredStrings& strings, QWidget* host)
{
    return new ChartDetailSheet({DetailSheetKind::timeSaved, timeSavedMinutes, timeSavedDisplay,
                                 totalPrompts, std::move(timeSavedByDay), accentColor},
                                std::move(dismiss), strings, host);
}

} // namespace zered
