#pragma once

#include <QImage>
#include <QWidget>

class QLabel;

namespace zered {

// The small caption with an accent bar that opens a page or a block.
class ZeredSectionLabel : public QWidget
{
    Q_OBJECT
public:
    explicit ZeredSectionLabel(const QString& text, QWidget* parent = nullptr);
    QString text() const { return text_; }
    // Pages that follow the language setting change the caption in place.
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
};

// The paper-like page background: the background colour with a tiled noise texture multiplied
// over it at 6 %. It paints only; children placed on it receive the clicks.
class ZeredPageBackground : public QWidget
{
    Q_OBJECT
public:
    explicit ZeredPageBackground(QWidget* parent = nullptr);

    // Paints the background into any rectangle (pages that draw their own backdrop reuse it).
    static void paint(QPainter& painter, const QRectF& rect);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The rounded placeholder shown where a list has nothing to show.
class ZeredEmptyState : public QWidget
{
    Q_OBJECT
public:
    ZeredEmptyState(const QString& icon, const QString& title, const QString& subtitle,
                    QWidget* parent = nullptr);
    // The state tells the outcome of a request (a load that failed): announced as it appears,
    // title and subtitle together.
    void tellAsOutcome();
    QString title() const;
    QString subtitle() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* iconLabel_;
    QLabel* titleLabel_;
    QLabel* subtitleLabel_;
};

} // namespace zered
