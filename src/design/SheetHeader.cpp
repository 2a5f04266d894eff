#include "design/SheetHeader.h"

#include "design/Fonts.h"
#include "design/Labels.h"
#include "design/PillButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zered {

SheetHeader::Look SheetHeader::compact(const QColor& captionColor)
{
    Look look;
    look.captionSize = 12;
    look.captionColor = captionColor;
    look.closeSize = 30;
    look.closeSymbolSize = 13;
    look.padding = QMargins(24, 24, 24, 24);
    return look;
}

SheetHeader::SheetHeader(const QString& caption, const QString& subtitle, const Look& look,
                         QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(look.padding);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(Labels::text(caption, Fonts::display(look.captionSize, QFont::Bold, 2),
                                   look.captionColor, this, Labels::Clicks::PassThrough));
    titles->addWidget(Labels::text(subtitle, Fonts::instrumentSans(13, QFont::Medium),
                                   Color::zeredTextSecondary(), this, Labels::Clicks::PassThrough));
    row->addLayout(titles);
    row->addStretch(1);

    close_ = new PillButton(this);
    PillButton::Look closeLook;
    closeLook.symbol = QStringLiteral("xmark");
    closeLook.symbolSize = look.closeSymbolSize;
    closeLook.symbolWeight = Symbols::Weight::medium;
    closeLook.symbolColor = Color::zeredGray();
    closeLook.padding = {};
    closeLook.fill = Color::systemGray6();
    close_->setLook(closeLook);
    close_->setFixedSize(look.closeSize, look.closeSize);
    close_->setAccessibleName(QStringLiteral("Close"));
    row->addWidget(close_, 0, look.closeAlignment);
}

} // namespace zered
