#include "mainwindow/VaultSavedToast.h"

#include "design/Accessibility.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Labels.h"
#include "design/PillButton.h"
#include "design/Shadow.h"
#include "design/ZeredStrings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace zered {

namespace {
const Shadow& toastShadow()
{
    static const Shadow shadow{Color::withOpacity(Qt::black, 0.3), 16, QPointF(0, 6)};
    return shadow;
}
} // namespace

VaultSavedToast::VaultSavedToast(std::function<void()> onClose, ZeredStrings& strings,
                                 QWidget* parent)
    : QWidget(parent)
    , strings_(strings)
{
    setObjectName(QStringLiteral("vaultSavedToast"));
    auto* row = new QHBoxLayout(this);
    const QMargins room = shadowMargins();
    row->setContentsMargins(room.left() + 16, room.top() + 12, room.right() + 16,
                            room.bottom() + 12);
    row->setSpacing(10);
    row->addWidget(Labels::symbol(QStringLiteral("checkmark.circle.fill"), Color::zeredAccent(), 18,
                                  Symbols::Weight::semibold, this,
                                  {.pixelRatio = 0, .columnWidth = 0}));
    message_ = Labels::text(QString(), Fonts::system(13, QFont::Medium), Qt::white, this);
    row->addWidget(message_, 1);

    auto* close = new PillButton(this);
    PillButton::Look look;
    look.symbol = QStringLiteral("xmark");
    look.symbolSize = 11;
    look.symbolWeight = Symbols::Weight::bold;
    look.symbolColor = Color::white(0.5);
    look.padding = QMargins(2, 2, 2, 2);
    look.fill = Qt::transparent;
    close->setLook(look);
    connect(close, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose)
            onClose();
    });
    row->addWidget(close);
    close_ = close;
    Accessibility::setOutcomeLine(this);
    nameClose();
    connect(&strings_, &ZeredStrings::languageChanged, this, &VaultSavedToast::nameClose);
}

void VaultSavedToast::nameClose()
{
    close_->setAccessibleName(strings_.isFrench() ? QStringLiteral("Fermer")
                                                  : QStringLiteral("Close"));
}

QMargins VaultSavedToast::shadowMargins()
{
    return toastShadow().fullMargins();
}

void VaultSavedToast::setMessage(const QString& message)
{
    message_->setText(message);
    Accessibility::setOutcomeText(this, message);
}

QString VaultSavedToast::message() const
{
    return message_->text();
}

QRect VaultSavedToast::cardRect() const
{
    return rect().marginsRemoved(shadowMargins());
}

void VaultSavedToast::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = Glass::roundedRect(QRectF(cardRect()), 14);
    Glass::paintShadow(p, card, toastShadow());
    p.fillPath(card, QColor::fromRgbF(0.09f, 0.09f, 0.13f, 0.95f));
    Glass::paintInnerBorder(p, card, Color::withOpacity(Color::zeredAccent(), 0.5), 1);
}

// Raised over a sheet, the toast is read with the sheet: its window is told to read it again as
// it comes and goes.
void VaultSavedToast::showEvent(QShowEvent*)
{
    Accessibility::coveredSiblingsChanged(parentWidget());
}

void VaultSavedToast::hideEvent(QHideEvent*)
{
    Accessibility::coveredSiblingsChanged(parentWidget());
}

} // namespace zered
