#include "promptbar/AttachmentMenu.h"

#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Labels.h"
#include "design/PaintedButton.h"
#include "design/ShadowHost.h"
#include "design/Symbols.h"
#include "design/ZeredStrings.h"
#include "promptbar/BarColors.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace zered {

namespace {
constexpr int kGap = 4;

const Shadow& popoverShadow()
{
    static const Shadow s{QColor(0, 0, 0, int(0.45 * 255)), 18, QPointF(0, 8)};
    return s;
}
} // namespace

AttachmentPopover::AttachmentPopover(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);

    column_ = new QVBoxLayout(this);
    column_->setSpacing(3);
    screenshot_ = row(QStringLiteral("camera.fill"), Color::zeredPink());
    finder_ = row(QStringLiteral("photo.fill"), Color::zeredPeach());
    applyLanguage();
    connect(&ZeredStrings::shared(), &ZeredStrings::languageChanged, this,
            &AttachmentPopover::applyLanguage);
    column_->addWidget(screenshot_);
    column_->addWidget(finder_);
    fitToScreen();

    connect(screenshot_, &PaintedButton::clicked, this, &AttachmentPopover::screenshotChosen);
    connect(finder_, &PaintedButton::clicked, this, &AttachmentPopover::finderChosen);
}

void AttachmentPopover::applyLanguage()
{
    const bool fr = ZeredStrings::shared().isFrench();
    setAccessibleName(fr ? QStringLiteral("Menu des pi\u00e8ces jointes")
                         : QStringLiteral("Attachment menu"));
    setRowTexts(screenshot_, QStringLiteral("Screenshot"),
                fr ? QStringLiteral("Capturer l\u2019\u00e9cran")
                   : QStringLiteral("Capture the screen"));
    setRowTexts(finder_, fr ? QStringLiteral("Depuis Fichiers") : QStringLiteral("From Files"),
                QStringLiteral("JPG, PNG, HEIC, GIF\u2026"));
    adjustSize();
}

void AttachmentPopover::setRowTexts(PaintedButton* row, const QString& title,
                                    const QString& subtitle)
{
    row->setAccessibleName(title);
    row->findChild<QLabel*>(QStringLiteral("rowTitle"))->setText(title);
    row->findChild<QLabel*>(QStringLiteral("rowSubtitle"))->setText(subtitle);
}

PaintedButton* AttachmentPopover::row(const QString& symbol, const QColor& color)
{
    auto* button = new PaintedButton(this);
    // Reached from the paperclip with Tab or Down (see eventFilter), pressed with Space or Return.
    button->setFocusPolicy(Qt::TabFocus);
    ControlFeedback::setFocusRadius(button, 9);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(10, 7, 10, 7);
    layout->setSpacing(10);

    auto* tile = new QLabel(button);
    tile->setFixedSize(32, 32);
    tile->setObjectName(QStringLiteral("iconTile"));
    layout->addWidget(tile);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* titleLabel =
        Labels::text(QString(), Fonts::instrumentSans(12, QFont::DemiBold), Qt::white, button);
    titleLabel->setObjectName(QStringLiteral("rowTitle"));
    auto* subtitleLabel = Labels::text(QString(), Fonts::instrumentSans(10, QFont::Medium),
                                       BarColors::white85(), button);
    subtitleLabel->setObjectName(QStringLiteral("rowSubtitle"));
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    layout->addLayout(texts, 1);
    QColor chevron = BarColors::white85();
    chevron.setAlphaF(chevron.alphaF() * 0.5f);
    layout->addWidget(Labels::symbol(QStringLiteral("chevron.right"), chevron, 9,
                                     Symbols::Weight::semibold, button));

    auto paintTile = [tile, symbol, color](bool hovered) {
        const qreal dpr = tile->devicePixelRatioF();
        QPixmap pm(int(32 * dpr), int(32 * dpr));
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(Glass::roundedRect(QRectF(0, 0, 32, 32), 8),
                   Color::withOpacity(color, hovered ? 0.22 : 0.14));
        const int box = Symbols::boxSize(12);
        p.drawPixmap(QPointF((32 - box) / 2.0, (32 - box) / 2.0),
                     Symbols::glyph(symbol, color, 12, Symbols::Weight::semibold, dpr));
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

QRectF AttachmentPopover::menuRect() const
{
    return QRectF(rect());
}

QPainterPath AttachmentPopover::shadowShape() const
{
    return Glass::roundedRect(menuRect(), 14);
}

Shadow AttachmentPopover::castShadow() const
{
    return popoverShadow();
}

void AttachmentPopover::fitToScreen()
{
    column_->setContentsMargins(7, 7, 7, 7);
    setFixedWidth(212);
    adjustSize();
}

void AttachmentPopover::popup(QWidget* anchor)
{
    anchor_ = anchor;
    // It floats over the bar, outside the capsule: it lives on the widget that paints the
    // shadows around the bar (the window's content view in the floating panel), which is not
    // clipped to the capsule and whose painting the floating panel's outline follows. It never
    // takes the keyboard.
    QWidget* host = ShadowHost::floatingHostFor(anchor);
    if (parentWidget() != host)
        setParent(host);
    fitToScreen();
    place();
    show();
    raise();
}

void AttachmentPopover::place()
{
    if (!anchor_ || !parentWidget())
        return;
    // Below the paperclip, centred on it; above it when the host has no room below.
    const QRect a(anchor_->mapTo(parentWidget(), QPoint(0, 0)), anchor_->size());
    QPoint at(a.center().x() - width() / 2 + 1, a.bottom() + 1 + kGap);
    // Never out of the host (a short screen leaves little room above the capsule).
    if (at.y() + height() > parentWidget()->height())
        at.setY(std::max(0, a.top() - kGap - height()));
    at.setX(std::clamp(at.x(), 0, std::max(0, parentWidget()->width() - width())));
    move(at);
}

void AttachmentPopover::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPainterPath shape = Glass::roundedRect(menuRect(), 14);
    Glass::paint(p, shape, Color::zeredSmoke(), BarColors::white18());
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
    if (!isVisible())
        return false;
    auto dismiss = [this] {
        hide();
        Q_EMIT dismissed();
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // A press anywhere but on the menu closes it, except on the paperclip, whose own click
        // toggles it. The press reaches the widget under the pointer, in any of our windows.
        if (!qobject_cast<QWidget*>(watched))
            break;
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        const bool onMenu = QRect(mapToGlobal(QPoint(0, 0)), size()).contains(global);
        const bool onAnchor =
            anchor_ && QRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size()).contains(global);
        if (!onMenu && !onAnchor)
            dismiss();
        break;
    }
    case QEvent::KeyPress: {
        // Escape closes the menu wherever the keyboard is (the keyboard goes back to the
        // paperclip if it was on a row); Up and Down move between the paperclip and the rows.
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            break;
        const bool onRow = isAncestorOf(QApplication::focusWidget());
        if (key == Qt::Key_Escape) {
            dismiss();
            if (onRow && anchor_)
                anchor_->setFocus(Qt::OtherFocusReason);
            return true;
        }
        const bool onAnchor = anchor_ && QApplication::focusWidget() == anchor_;
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && (onRow || onAnchor)) {
            const QList<QWidget*> stops{screenshot_, finder_};
            const int at = int(stops.indexOf(QApplication::focusWidget()));
            const int next =
                key == Qt::Key_Down ? (at < 0 ? 0 : (at + 1) % 2) : (at <= 0 ? 1 : at - 1);
            stops.at(next)->setFocus(Qt::OtherFocusReason);
            return true;
        }
        break;
    }
    case QEvent::ApplicationDeactivate:
        dismiss();
        break;
    default:
        break;
    }
    return false;
}

} // namespace zered
