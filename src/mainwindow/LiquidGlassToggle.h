#pragma once

#include "design/Shadow.h"

#include "design/Motion.h"
#include "mainwindow/ChatTab.h"
#include <functional>

#include <QList>
#include <QWidget>

class QAbstractButton;

namespace zered {

class Tween;
class ZeredStrings;

// The tab switcher: one plain button per tab in a capsule of light glass. The selected tab's
// title is black and semibold on a white highlight; the others are regular at 45 % black.
// Tapping a tab writes the selection; the highlight and the texts follow with a spring.
class LiquidGlassToggle : public QWidget, public ShadowCaster
{
    Q_OBJECT
public:
    static constexpr Spring selectSpring{0.3, 0.75};

    LiquidGlassToggle(ChatTab selection, ZeredStrings& L, QWidget* parent = nullptr);

    ChatTab selection() const { return selection_; }
    // Shows the tab as selected (the binding's other side changed it).
    void setSelection(ChatTab tab);
    QAbstractButton* button(ChatTab tab) const;
    // How strongly each tab's highlight shows now (0 to 1).
    double highlight(ChatTab tab) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The widget whose picture the glass frosts (the page under the bar).
    void setBackdrop(std::function<QWidget*()> backdrop) { backdrop_ = std::move(backdrop); }
    QPainterPath shadowShape() const override;
    Shadow castShadow() const override;

Q_SIGNALS:
    // A tab was tapped; the selection is already written.
    void selectionChanged(ChatTab tab);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::function<QWidget*()> backdrop_;
    class TabButton;
    void selectTab(ChatTab tab);
    void retranslate();

    ChatTab selection_;
    ZeredStrings& L_;
    QList<TabButton*> buttons_;
};

} // namespace zered
