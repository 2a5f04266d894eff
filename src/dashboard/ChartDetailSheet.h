#pragma once

#include "dashboard/ChartLogic.h"
#include "design/ModalLayer.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace zered {

class ZeredStrings;

// The per-day bar chart of a sheet: one bar per day with a prompt (each spanning its day less a
// small gap), a dashed average line with its label beside the plot's trailing end, grid lines
// with about five dates and four values (on the trailing side), and under the pointer the
// nearest day's bar made solid with a dashed rule and a bubble above the plot. The bubble stands
// beyond the chart's own rectangle, as an annotation over a chart does: it is drawn on a layer of
// the host given to setAnnotationHost() (none: no bubble is drawn). Its dates are written in the
// interface's language, as the history's times are, not in the system's.
class DailyBarChart : public QWidget
{
    Q_OBJECT
public:
    DailyBarChart(DetailSheetKind kind, QList<ZeredDayCount> series, double average,
                  const QColor& color, ZeredStrings& strings, QWidget* parent = nullptr);

    const ChartLogic::ChartSeries& series() const { return series_; }
    std::optional<ZeredDayCount> selectedDay() const;
    // What the pointer does: a position in the chart's own coordinates, or none when it left.
    void updateSelection(std::optional<QPointF> position);
    // Where the bars are drawn (tests and the benchmark aim the pointer with it).
    QRectF plotRect() const;
    QRectF barRect(qsizetype index) const;
    QString averageLabelText() const;
    // Where the average label is drawn: beside the plot, level with the line.
    QRectF averageLabelRect() const;
    // The date labels under the plot as drawn: text and place.
    QList<QPair<QString, QRectF>> dateLabels() const;
    QStringList bubbleLines() const;
    // Where the selection's bubble is drawn, in the chart's coordinates (above the plot, so above
    // the chart's top); none without a selection.
    std::optional<QRectF> bubbleRect() const;
    QStringList valueLabels() const;
    // The value labels as drawn: one the average label would cover is left out.
    QList<QPair<QString, QRectF>> drawnValueLabels() const;

    void setAnnotationHost(QWidget* host);
    // Names the chart and draws its texts again in the language now set.
    void retranslate();
    // Paints the bubble with the chart's top-left corner at `origin` of the painter.
    void paintBubble(QPainter& p, QPointF origin) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void paintBars(QPainter& p, std::optional<qsizetype> solid) const;
    QRectF barRect(qsizetype index, const QRectF& plot) const;
    QString valueLabel(double value) const;
    double yMax() const;
    QSizeF averageLabelSize() const;
    qreal averageY(const QRectF& plot) const;
    void updateBubble(const std::optional<QRectF>& before);

    DetailSheetKind kind_;
    ChartLogic::ChartSeries series_;
    double average_;
    QColor color_;
    ZeredStrings& strings_;
    QList<double> valueTicks_;
    QList<qint64> dateTicks_;
    std::optional<ZeredDayCount> selected_;
    mutable QPixmap barsCache_;
    mutable QRectF barsCachePlot_;
    QPointer<QWidget> annotations_;
};

// What a chart sheet shows: its kind, totals and series as the dashboard computed them.
struct ChartSheetFigures
{
    DetailSheetKind kind = DetailSheetKind::prompts;
    qint64 total = 0;   // prompts, words or minutes: what the average divides
    QString totalText;  // figure 1 as shown
    qint64 prompts = 0; // the prompts the time saved is counted from (figure 1's sub-text)
    QList<ZeredDayCount> series;
    QColor color;
};

// One of the three chart sheets of the dashboard over a dimmed backdrop: header with close
// button, the total and the average per day, and the per-day chart (or an empty box). Escape
// and the close button dismiss it. Its texts follow the language setting at once.
class ChartDetailSheet : public ModalLayer
{
    Q_OBJECT
public:
    ChartDetailSheet(ChartSheetFigures figures, std::function<void()> dismiss,
                     ZeredStrings& strings, QWidget* host);

    DetailSheetKind kind() const { return figures_.kind; }
    double average() const { return average_; }
    DailyBarChart* chart() const { return chart_; }
    QWidget* emptyBox() const { return empty_; }
    QStringList texts() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void retranslate();

    ChartSheetFigures figures_;
    ZeredStrings& strings_;
    double average_;
    QLabel* caption_;
    QLabel* title_;
    QLabel* figure1Label_;
    QLabel* figure1Sub_;
    QLabel* figure2Value_;
    QLabel* figure2Label_;
    QLabel* figure2Sub_;
    QLabel* sectionTitle_;
    QLabel* emptyText_ = nullptr;
    QWidget* empty_ = nullptr;
    DailyBarChart* chart_ = nullptr;
};

// The three members of the family, by what the dashboard passes them.
ChartDetailSheet* PromptsDetailSheet(qint64 totalPrompts, QList<ZeredDayCount> promptsByDay,
                                     std::function<void()> dismiss, ZeredStrings& strings,
                                     QWidget* host);
ChartDetailSheet* WordsDetailSheet(qint64 totalWords, QList<ZeredDayCount> wordsByDay,
                                   std::function<void()> dismiss, ZeredStrings& strings,
                                   QWidget* host);
ChartDetailSheet* TimeSavedDetailSheet(const QString& timeSavedDisplay, qint64 timeSavedMinutes,
                                       qint64 totalPrompts, QList<ZeredDayCount> timeSavedByDay,
                                       const QColor& accentColor, std::function<void()> dismiss,
                                       ZeredStrings& strings, QWidget* host);

} // namespace zered
