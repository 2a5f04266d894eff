#pragma once

#include "design/Shadow.h"
#include "design/SharedViews.h"

#include <QColor>
#include <QFont>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zered {

class PillButton;
class RoundedBox;
class ShadowCanvas;

// The pieces the account and settings pages share.
namespace PageParts {
// The French text when `french`, else the English one (both UTF-8).
QString choose(bool french, const char* english, const char* frenchText);
// A page title: the display face, Black 28 with -0.5 of tracking.
QFont titleFont();
// A white card with a 1-point "#E5E5EA" outline and its shadow (painted by the page's column).
RoundedBox* card(qreal cornerRadius, const Shadow& shadow, QWidget* parent);
} // namespace PageParts

// A page of the main window: the page background under a vertical scroll area whose indicator
// stays hidden and which never scrolls sideways, holding a column padded 96 at the top (the top
// bar floats there), 40 at the bottom and 28 at the sides, with 32 between its sections. The
// column paints the shadows of the cards inside it.
class PageScaffold : public ZeredPageBackground
{
    Q_OBJECT
public:
    explicit PageScaffold(QWidget* parent = nullptr);

    QWidget* column() const;
    QVBoxLayout* columnLayout() const { return column_; }
    QScrollArea* scrollArea() const { return scroll_; }

private:
    QScrollArea* scroll_;
    ShadowCanvas* canvas_;
    QVBoxLayout* column_;
};

// A page's header: the section caption over the title, and the "Back" capsule at the right edge.
class PageHeader : public QWidget
{
    Q_OBJECT
public:
    PageHeader(std::function<void()> onBack, QWidget* parent = nullptr);

    void setTexts(const QString& caption, const QString& title, const QString& back);
    QAbstractButton* backButton() const;
    QString title() const;

private:
    ZeredSectionLabel* caption_;
    QLabel* title_;
    PillButton* back_;
};

// A caption over a block of the page (`spacing` between the two).
class PageSection : public QWidget
{
    Q_OBJECT
public:
    PageSection(QWidget* body, int spacing, QWidget* parent = nullptr);
    void setCaption(const QString& caption);
    QString caption() const;

private:
    ZeredSectionLabel* caption_;
};

} // namespace zered
