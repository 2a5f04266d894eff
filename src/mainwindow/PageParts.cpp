#include "mainwindow/PageParts.h"

#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Labels.h"
#include "design/PillButton.h"
#include "design/RoundedBox.h"
#include "design/ScrollStyle.h"
#include "design/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zered {

namespace PageParts {

QString choose(bool french, const char* english, const char* frenchText)
{
    return french ? QString::fromUtf8(frenchText) : QString::fromUtf8(english);
}

QFont titleFont()
{
    return Fonts::display(28, QFont::Black, -0.5);
}

RoundedBox* card(qreal cornerRadius, const Shadow& shadow, QWidget* parent)
{
    auto* box = new RoundedBox(parent);
    box->setFill(Qt::white);
    box->setCornerRadius(cornerRadius);
    box->setBorder(Color::zeredLightGray(), 1);
    box->setShadow(shadow);
    return box;
}

} // namespace PageParts

PageScaffold::PageScaffold(QWidget* parent)
    : ZeredPageBackground(parent)
    , scroll_(new QScrollArea(this))
    , canvas_(new ShadowCanvas)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);

    column_ = new QVBoxLayout(canvas_);
    column_->setContentsMargins(28, 96, 28, 40);
    column_->setSpacing(32);
    scroll_->setWidget(canvas_);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollStyle::makeQuiet(scroll_);
}

QWidget* PageScaffold::column() const
{
    return canvas_;
}

PageHeader::PageHeader(std::function<void()> onBack, QWidget* parent)
    : QWidget(parent)
    , caption_(new ZeredSectionLabel(QString(), this))
    , title_(Labels::text(QString(), PageParts::titleFont(), Color::zeredTextPrimary(), this))
    , back_(new PillButton(this))
{
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(caption_, 0, Qt::AlignLeft);
    texts->addWidget(title_, 0, Qt::AlignLeft);

    PillButton::Look look;
    look.symbol = QStringLiteral("arrow.left");
    look.symbolSize = 12;
    look.symbolWeight = Symbols::Weight::semibold;
    look.symbolColor = Color::zeredTextSecondary();
    look.font = Fonts::instrumentSans(13, QFont::Medium);
    look.textColor = Color::zeredTextSecondary();
    look.padding = QMargins(14, 8, 14, 8);
    look.spacing = 6;
    look.fill = Color::systemGray6();
    back_->setLook(look);
    connect(back_, &QAbstractButton::clicked, this, [onBack = std::move(onBack)] {
        if (onBack)
            onBack();
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(texts);
    row->addStretch(1);
    row->addWidget(back_, 0, Qt::AlignVCenter);
}

void PageHeader::setTexts(const QString& caption, const QString& title, const QString& back)
{
    caption_->setText(caption);
    title_->setText(title);
    back_->setText(back);
    back_->setLook(back_->look()); // its accessible name and size follow the text
}

QAbstractButton* PageHeader::backButton() const
{
    return back_;
}

QString PageHeader::title() const
{
    return title_->text();
}

PageSection::PageSection(QWidget* body, int spacing, QWidget* parent)
    : QWidget(parent)
    , caption_(new ZeredSectionLabel(QString(), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(caption_, 0, Qt::AlignLeft);
    body->setParent(this);
    layout->addWidget(body);
}

void PageSection::setCaption(const QString& caption)
{
    caption_->setText(caption);
}

QString PageSection::caption() const
{
    return caption_->text();
}

} // namespace zered
