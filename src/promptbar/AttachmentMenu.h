#pragma once

#include "design/PaintedButton.h"
#include "design/Shadow.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace zered {

// The small dark menu of the paperclip: a screenshot or an image file. It floats over the bar and
// never takes the keyboard, so the user can keep typing in the input (typing closes it); Escape,
// or a click anywhere else, closes it too.
class AttachmentPopover : public QWidget, public ShadowCaster
{
    Q_OBJECT
public:
    explicit AttachmentPopover(QWidget* parent = nullptr);

    // Shows the menu below the anchor when there is room there, else above it.
    void popup(QWidget* anchor);
    // Back beside the anchor after the bar laid itself out again.
    void place();
    PaintedButton* screenshotRow() const { return screenshot_; }
    PaintedButton* finderRow() const { return finder_; }
    bool hoverScreenshot() const;
    bool hoverFinder() const;
    QPainterPath shadowShape() const override;
    Shadow castShadow() const override;

Q_SIGNALS:
    void screenshotChosen();
    void finderChosen();
    // The platform dismissed the menu (a click outside it).
    void dismissed();

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    PaintedButton* row(const QString& symbol, const QColor& color);
    // The row texts follow the language setting.
    void applyLanguage();
    static void setRowTexts(PaintedButton* row, const QString& title, const QString& subtitle);
    QRectF menuRect() const;
    void fitToScreen();

    QVBoxLayout* column_;
    PaintedButton* screenshot_;
    PaintedButton* finder_;
    QPointer<QWidget> anchor_;
};

} // namespace zered
