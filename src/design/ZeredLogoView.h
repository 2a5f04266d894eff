#pragma once

#include <QPixmap>
#include <QWidget>

namespace zered {

// The image asset "ZeredLogo" at a fixed square size, fitted with its aspect ratio kept and
// clipped to a rounded rectangle. Its shadow, when a screen gives it one, is painted by the
// parent under it.
class ZeredLogoView : public QWidget
{
    Q_OBJECT
public:
    ZeredLogoView(qreal side, qreal cornerRadius, QWidget* parent = nullptr);

    static QPixmap logo();
    qreal cornerRadius() const { return cornerRadius_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal side_;
    qreal cornerRadius_;
};

} // namespace zered
