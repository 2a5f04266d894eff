#pragma once

#include <QPixmap>
#include <QWidget>

namespace zered {

// An image of the resources (":/images/<name>.png") fitted into a square with its aspect ratio
// kept, clipped to a rounded rectangle when a radius is given. A missing image shows nothing.
class PictureView : public QWidget
{
    Q_OBJECT
public:
    PictureView(const QString& imageName, qreal side, qreal cornerRadius = 0,
                QWidget* parent = nullptr);
    static QPixmap image(const QString& imageName);
    // Paints an image fitted into `target`, clipped to a rounded rectangle of `radius`.
    static void paintFitted(QPainter& painter, const QPixmap& image, const QRectF& target,
                            qreal radius);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap image_;
    qreal side_;
    qreal radius_;
};

} // namespace zered
