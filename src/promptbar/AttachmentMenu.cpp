#include "promptbar/AttachmentMenu.h"

#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Symbols.h"
#include "design/ZeredStrings.h"
#include "promptbar/BarStyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace zered {

namespace {
const Shadow& popoverShadow()
{
    static const Shadow s{QColor(0, 0, 0, int(0.45 * 255)), 18, QPointF(0, 8)};
    return s;
}
} // namespace

AttachmentPopover::AttachmentPopover(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(tr("Attachment menu"));

    auto* column = new QVBoxLayout(this);
    const QMargins shadow = popoverShadow().fullMargins();
    column->setContentsMargins(7 + shadow.left(), 7 + shadow.top(), 7 + shadow.right(), 7 + shadow.bottom());
    column->setSpacing(3);
    screenshot_ = row(QStringLiteral("camera.fill"), Color::zeredPink());
    finder_ = row(QStringLiteral("photo.fill"), Color::zeredPeach());
    applyLanguage();
    connect(&ZeredStrings::shared(), &ZeredStrings::languageChanged, this, &AttachmentPopover::applyLanguage);
    column->addWidget(screenshot_);
    column->addWidget(finder_);
    setFixedWidth(212 + shadow.left() + shadow.right());
    adjustSize();

    connect(screenshot_, &PaintedButton::clicked, this, &AttachmentPopover::screenshotChosen);
    connect(finder_, &PaintedButton::clicked, this, &AttachmentPopover::finderChosen);
}

void AttachmentPopover::applyLanguage()
{
    const bool fr = ZeredStrings::shared().isFrench();
    setRowTexts(screenshot_, QStringLiteral("Screenshot"),
                fr ? QStringLiteral("Capturer l\u2019\u00e9cran") : QStringLiteral("Capture the screen"));
    setRowTexts(finder_, fr ? QStringLiteral("Depuis Fichiers") : QStringLiteral("From Files"),
                QStringLiteral("JPG, PNG, HEIC, GIF\u2026"));
    adjustSize();
}

void AttachmentPopover::setRowTexts(PaintedButton* row, const QString& title, const QString& subtitle)
{
    row->setAccessibleName(title);
    row->findChild<QLabel*>(QStringLiteral("rowTitle"))->setText(title);
    row->findChild<QLabel*>(QStringLiteral("rowSubtitle"))->setText(subtitle);
}

PaintedButton* AttachmentPopover::row(const QString& symbol, const QColor& color)
{
    auto* button = new PaintedButton(this);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(10, 7, 10, 7);
    layout->setSpacing(10);

    auto* tile = new QLabel(button);
    tile->setFixedSize(32, 32);
    tile->setObjectName(QStringLiteral("iconTile"));
    layout->addWidget(tile);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* titleLabel = BarUi::text(QString(), Fonts::instrumentSans(12, QFont::DemiBold), Qt::white, button);
    titleLabel->setObjectName(QStringLiteral("rowTitle"));
    auto* subtitleLabel = BarUi::text(QString(), Fonts::instrumentSans(10, QFont::Medium), BarColors::white85(), button);
    subtitleLabel->setObjectName(QStringLiteral("rowSubtitle"));
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    layout->addLayout(texts, 1);
    QColor chevron = BarColors::white85();
    chevron.setAlphaF(chevron.alphaF() * 0.5f);
    layout->addWidget(BarUi::symbol(QStringLiteral("chevron.right"), chevron, 9, button));

    auto paintTile = [tile, symbol, color](bool hovered) {
        const qreal dpr = tile->devicePixelRatioF();
        QPixmap pm(int(32 * dpr), int(32 * dpr));
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(Glass::roundedRect(QRectF(0, 0, 32, 32), 8), Color::withOpacity(color, hovered ? 0.22 : 0.14));
        p.drawPixmap(QPointF(10, 10), Symbols::pixmap(symbol, color, 12, dpr));
        p.end();
        tile->setPixmap(pm);
    };
    paintTile(false);
    connect(button, &PaintedButton::hovered, this, paintTile);
    button->setPainter([](QPainter& p, const QRectF& r, bool hovered, bool) {
        if (hovered)
            p.fillPath(Glass::roundedRect(r, 9), Color::white(0.07));
    });
    return button;
}

bool AttachmentPopover::hoverScreenshot() const
{
    return screenshot_->isHovered();
}

bool AttachmentPopover::hoverFinder() const
{
    return finder_->isHovered();
}

void AttachmentPopover::popup(QWidget* anchor)
{
    anchor_ = anchor;
    adjustSize();
    const QRect a(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QMargins shadow = popoverShadow().fullMargins();
    QPoint pos(a.center().x() - width() / 2, a.bottom() + 4 - shadow.top());
    if (QScreen* screen = anchor->screen()) {
        const QRect avail = screen->availableGeometry();
        if (pos.y() + height() > avail.bottom())
            pos.setY(a.top() - 4 - height() + shadow.bottom());
        pos.setX(std::clamp(pos.x(), avail.left(), std::max(avail.left(), avail.right() - width())));
    }
    move(pos);
    show();
    raise();
}

void AttachmentPopover::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Glass::roundedRect(QRectF(rect().marginsRemoved(popoverShadow().fullMargins())), 14);
    Glass::paint(p, shape, Color::zeredSmoke(), BarColors::white18(), popoverShadow());
}

void AttachmentPopover::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    qApp->installEventFilter(this);
}

void AttachmentPopover::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    qApp->removeEventFilter(this);
}

bool AttachmentPopover::eventFilter(QObject* watched, QEvent* event)
{
    // A press outside the menu closes it, except on the paperclip, whose own click toggles it.
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->isWindow()) {
            const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            const bool onMenu = frameGeometry().contains(global);
            const bool onAnchor = anchor_ && QRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size()).contains(global);
            if (!onMenu && !onAnchor) {
                hide();
                Q_EMIT dismissed();
            }
        }
    } else if (event->type() == QEvent::ApplicationDeactivate && isVisible()) {
        hide();
        Q_EMIT dismissed();
    }
    return false;
}

} // namespace zered
