#pragma once

#include "design/Color.h"

#include <QMargins>
#include <QWidget>

namespace zered {

class PillButton;

// The top of a sheet: a tracked caption in capitals over a subtitle, and a round close button at
// the trailing end ("Close" to assistive technology). The sheet decides what the button does.
class SheetHeader : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        qreal captionSize = 14;
        QColor captionColor = Color::zeredTextPrimary();
        int closeSize = 32;
        qreal closeSymbolSize = 14;
        QMargins padding{24, 24, 24, 20};
        // Where the button stands beside the two lines.
        Qt::Alignment closeAlignment = Qt::AlignVCenter;
    };
    // A small sheet's: a 12-point caption in the sheet's colour, a 30-point button, the same
    // padding all round.
    static Look compact(const QColor& captionColor);

    SheetHeader(const QString& caption, const QString& subtitle, const Look& look, QWidget* parent);

    PillButton* closeButton() const { return close_; }

private:
    PillButton* close_;
};

} // namespace zered
