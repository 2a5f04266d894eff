#pragma once

#include <QFuture>
#include <QImage>
#include <QPixmap>
#include <QWidget>

class QPainter;

namespace zered {

// The image asset "ZeredLogo" at a fixed square size, fitted with its aspect ratio kept and
// clipped to a rounded rectangle. Its shadow, when a screen gives it one, is painted by the
// parent under it.
class ZeredLogoView : public QWidget
{
    Q_OBJECT
public:
    ZeredLogoView(qreal side, qreal cornerRadius, QWidget* parent = nullptr);
    ~ZeredLogoView() override;

    // The full picture, decoded at each call: a view keeps only what it shows.
    static QPixmap logo();
    qreal cornerRadius() const { return cornerRadius_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where a picture of that size is drawn, fitted into the view with its aspect ratio kept.
    QRectF target(QSize picture) const;
    // Draws `image` into `target`, clipped to the rounded rectangle.
    void paintLogo(QPainter& painter, const QImage& image, const QRectF& target) const;

    qreal side_;
    qreal cornerRadius_;
    // The logo at the size it is shown: the full picture is two hundred times larger than a
    // sidebar's logo, and is kept only while paints need it (a scaled view).
    QImage shown_;
    QImage full_;
    QSize pictureSize_;
    struct Readied
    {
        QSize pictureSize;
        QImage shown;
    };
    QFuture<Readied> readied_;
};

} // namespace zered
