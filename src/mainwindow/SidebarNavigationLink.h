#pragma once

#include <QAbstractButton>
#include <functional>

class QLabel;

namespace zered {

class Tween;

// An entry of the sidebar: a full-width row of a symbol and a title, dark and semibold when it is
// the open page or under the pointer, grey and medium otherwise, on a rounded fill (8 % black
// when active, 4 % while hovered).
class SidebarNavigationLink : public QAbstractButton
{
    Q_OBJECT
public:
    SidebarNavigationLink(const QString& title, const QString& icon, bool isActive,
                          std::function<void()> action, QWidget* parent = nullptr);

    QString title() const { return text(); }
    void setTitle(const QString& title);
    QString icon() const { return icon_; }
    bool isActive() const { return isActive_; }
    void setActive(bool active);
    bool isHovered() const { return isHovered_; }
    // Active or hovered: what decides the dark colour and the semibold weight.
    bool isHighlighted() const { return isActive_ || isHovered_; }
    QColor fillColor() const;
    QColor foregroundColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);
    // The highlight as shown now: 0 plain, 1 active or hovered.
    double emphasis() const;

    QString icon_;
    bool isActive_;
    bool isHovered_ = false;
    std::function<void()> action_;
    Tween* hover_;
    Tween* active_ = nullptr;
};

} // namespace zered
