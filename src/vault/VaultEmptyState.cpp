#include "vault/VaultEmptyState.h"

#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Labels.h"
#include "design/PillButton.h"
#include "design/Symbols.h"
#include "design/ZeredStrings.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zered {

namespace {

// The 72-point grey disc with the tray symbol.
class IconDisc : public QWidget
{
public:
    explicit IconDisc(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(72, 72);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Color::withOpacity(Color::zeredLightGray(), 0.6));
        p.drawEllipse(rect());
        const int box = Symbols::boxSize(28);
        p.drawPixmap((width() - box) / 2, (height() - box) / 2,
                     Symbols::glyph(QStringLiteral("tray"), Color::zeredTextSecondary(), 28,
                                    Symbols::Weight::regular, devicePixelRatioF()));
    }
};

} // namespace

VaultEmptyState::VaultEmptyState(std::function<void()> onAdd, ZeredStrings* strings,
                                 QWidget* parent)
    : QWidget(parent)
    , strings_(strings ? *strings : ZeredStrings::shared())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addStretch(1);
    column->addWidget(new IconDisc(this), 0, Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    title_ = new QLabel(this);
    title_->setFont(Fonts::display(17, QFont::Bold));
    Labels::setTextColor(title_, Color::charcoal());
    title_->setAlignment(Qt::AlignCenter);
    texts->addWidget(title_, 0, Qt::AlignHCenter);
    subtitle_ = new QLabel(this);
    subtitle_->setFont(Fonts::instrumentSans(13));
    Labels::setTextColor(subtitle_, Color::zeredTextSecondary());
    subtitle_->setWordWrap(true);
    subtitle_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    subtitle_->setContentsMargins(40, 0, 40, 0);
    texts->addWidget(subtitle_);
    column->addLayout(texts);

    add_ = new PillButton(this);
    connect(add_, &QAbstractButton::clicked, this, [onAdd = std::move(onAdd)] {
        if (onAdd)
            onAdd();
    });
    column->addWidget(add_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(&strings_, &ZeredStrings::languageChanged, this, &VaultEmptyState::retranslate);
    retranslate();
}

void VaultEmptyState::retranslate()
{
    const bool french = strings_.isFrench();
    title_->setText(french ? QStringLiteral("Ton Vault est vide")
                           : QStringLiteral("Your Vault is empty"));
    subtitle_->setText(french ? QStringLiteral("Ajoute des notes, documents et contextes que Zered "
                                               "retiendra pour créer de meilleurs prompts.")
                              : QStringLiteral("Add notes, documents, and context that Zered will "
                                               "remember and use to craft better prompts."));
    add_->setText(french ? QStringLiteral("Ajouter au Vault →") : QStringLiteral("Add to Vault →"));
    add_->setLook(addButtonLook(14, 24));
}

PillButton::Look VaultEmptyState::addButtonLook(qreal fontSize, int horizontalPadding)
{
    PillButton::Look look;
    look.symbol = QStringLiteral("plus");
    look.symbolSize = 13;
    look.symbolWeight = Symbols::Weight::semibold;
    look.symbolColor = Qt::white;
    look.font = Fonts::display(fontSize, QFont::Bold);
    look.textColor = Qt::white;
    look.padding = QMargins(horizontalPadding, 12, horizontalPadding, 12);
    look.spacing = 8;
    look.fill = Color::charcoal();
    return look;
}

} // namespace zered
