#include "design/ScrollStyle.h"

#include <QScrollArea>
#include <QScrollBar>

namespace zered::ScrollStyle {

void thinIndicators(QAbstractScrollArea* area, const QColor& indicator)
{
    const QString style =
        QStringLiteral(
            "QScrollBar:vertical { width: 8px; background: transparent; margin: 2px 1px 2px 0; }"
            "QScrollBar:horizontal { height: 8px; background: transparent; margin: 0 2px 1px 2px; }"
            "QScrollBar::handle { background: %1; border-radius: 3px; }"
            "QScrollBar::handle:vertical { min-height: 28px; }"
            "QScrollBar::handle:horizontal { min-width: 28px; }"
            "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; "
            "background: none; }"
            "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
            .arg(QStringLiteral("rgba(%1, %2, %3, %4)")
                     .arg(indicator.red())
                     .arg(indicator.green())
                     .arg(indicator.blue())
                     .arg(indicator.alpha()));
    area->verticalScrollBar()->setStyleSheet(style);
    area->horizontalScrollBar()->setStyleSheet(style);
}

void pageIndicator(QAbstractScrollArea* area, const QColor& indicator)
{
    const QString css =
        QStringLiteral(
            "QScrollBar:vertical { width: 8px; background: transparent; margin: 10px 2px 10px 0; }"
            "QScrollBar::handle:vertical { background: rgba(%1, %2, %3, %4); border-radius: 3px; "
            "min-height: 24px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: "
            "transparent; }")
            .arg(indicator.red())
            .arg(indicator.green())
            .arg(indicator.blue())
            .arg(indicator.alpha());
    area->verticalScrollBar()->setStyleSheet(css);
}

void makePlain(QScrollArea* area)
{
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setAutoFillBackground(false);
    if (QWidget* content = area->widget())
        content->setAutoFillBackground(false);
}

void makeQuiet(QScrollArea* area, const QColor& indicator)
{
    makePlain(area);
    thinIndicators(area, indicator);
}

} // namespace zered::ScrollStyle
