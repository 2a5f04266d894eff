#include "vault/DocumentFolderMenu.h"

#include "design/Accessibility.h"
#include "design/Color.h"
#include "design/Compositor.h"
#include "design/Divider.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Labels.h"
#include "design/PaintedButton.h"
#include "design/PillButton.h"
#include "design/Shadow.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace zered {

namespace {
constexpr int arrowDepth = 8;
constexpr int arrowHalf = 9;
constexpr qreal cornerRadius = 10;
constexpr int menuWidth = 220;

// A popover floats over the window: where the desktop composites, it casts a shadow around its
// outline (without a compositor the window is cut to its outline and casts none).
const Shadow& menuShadow()
{
    static const Shadow shadow{Color::withOpacity(Qt::black, 0.18), 16, QPointF(0, 4)};
    return shadow;
}

// One entry: a symbol, the name as given, and a check mark on the current folder.
QAbstractButton* entry(const QString& symbol, const QColor& symbolColor, const QString& name,
                       bool current, QWidget* parent)
{
    auto* button = new PaintedButton(parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::TabFocus);
    button->setAccessibleName(name);
    button->setPainter([button](QPainter& p, const QRectF& r, bool hovered, bool) {
        if (hovered || button->hasFocus())
            p.fillRect(r, Color::withOpacity(Color::zeredBlack(), 0.04));
    });
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(Labels::symbol(symbol, symbolColor, 12, Symbols::Weight::regular, button));
    // A long name ends in an ellipsis within the menu's width rather than being cut mid-letter.
    auto* label = new ElidedLabel(name, Qt::ElideRight, button);
    label->setFont(Fonts::system(13));
    Labels::setTextColor(label, Color::charcoal());
    row->addWidget(label, 1);
    auto* check = Labels::symbol(QStringLiteral("checkmark"), Color::zeredTextPrimary(), 11,
                                 Symbols::Weight::semibold, button);
    check->setVisible(current);
    row->addWidget(check);
    button->setProperty("current", current);
    Accessibility::setPressable(button, QAccessible::MenuItem);
    Accessibility::setChecked(button, current);
    return button;
}

// Read as what it is: a popup menu, within the view that opened it (Qt places a window under
// the application).
class MenuAccessible : public QAccessibleWidget
{
public:
    explicit MenuAccessible(QWidget* menu)
        : QAccessibleWidget(menu, QAccessible::PopupMenu)
    {}

    QAccessibleInterface* parent() const override
    {
        if (QWidget* opener = widget()->parentWidget())
            return QAccessible::queryAccessibleInterface(opener);
        return QAccessibleWidget::parent();
    }
};

QAccessibleInterface* menuFactory(const QString&, QObject* object)
{
    if (auto* menu = qobject_cast<DocumentFolderMenu*>(object))
        return new MenuAccessible(menu);
    return nullptr;
}
} // namespace

DocumentFolderMenu::DocumentFolderMenu(const QList<VaultFolder>& folders,
                                       std::optional<QUuid> currentFolderId, const QString& caption,
                                       const QString& noFolderText, Choice onChoose,
                                       QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , onChoose_(std::move(onChoose))
{
    static const bool described = (Accessibility::installFactory(menuFactory), true);
    Q_UNUSED(described);
    // A click on "Change" while the menu is open only closes it.
    setAttribute(Qt::WA_NoMouseReplay);
    setAttribute(Qt::WA_DeleteOnClose);
    if (Glass::isTranslucent())
        setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(caption);

    if (testAttribute(Qt::WA_TranslucentBackground))
        room_ = menuShadow().fullMargins();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(room_.left() + arrowDepth, room_.top(), room_.right(),
                               room_.bottom());
    column->setSpacing(4);
    auto* heading =
        Labels::text(caption, Fonts::system(11, QFont::DemiBold), Color::systemGray(), this);
    heading->setContentsMargins(12, 12, 12, 0);
    column->addWidget(heading);
    column->addWidget(new Divider(this));

    auto choose = [this](std::optional<QUuid> id) {
        const Choice onChoose = onChoose_;
        close();
        if (onChoose)
            onChoose(id);
    };
    auto* none =
        entry(QStringLiteral("tray"), Color::systemGray(), noFolderText, !currentFolderId, this);
    connect(none, &QAbstractButton::clicked, this, [choose] { choose(std::nullopt); });
    entries_.append(none);
    column->addWidget(none);
    for (const VaultFolder& folder : folders) {
        auto* button =
            entry(QStringLiteral("folder.fill"), Color::withOpacity(Color::zeredTextPrimary(), 0.7),
                  folder.name, currentFolderId == folder.id, this);
        const QUuid id = folder.id;
        connect(button, &QAbstractButton::clicked, this, [choose, id] { choose(id); });
        entries_.append(button);
        column->addWidget(button);
    }
    column->addSpacing(8);
    setFixedWidth(menuWidth + arrowDepth + room_.left() + room_.right());
}

QPainterPath DocumentFolderMenu::outline() const
{
    const QRectF area = QRectF(rect()).marginsRemoved(room_);
    const QRectF body =
        arrowTrailing_ ? area.adjusted(0, 0, -arrowDepth, 0) : area.adjusted(arrowDepth, 0, 0, 0);
    QPainterPath path = Glass::roundedRect(body, cornerRadius);
    // Where the menu was moved to stay on the screen, the arrow still points at the button, as
    // far as the rounded corners leave room for it.
    const qreal highest = area.top() + cornerRadius + arrowHalf;
    const qreal lowest = std::max(highest, area.bottom() - cornerRadius - arrowHalf);
    const qreal mid = std::clamp(arrowY_ ? qreal(*arrowY_) : area.center().y(), highest, lowest);
    const qreal base = arrowTrailing_ ? body.right() - 1 : body.left() + 1;
    const qreal tip = arrowTrailing_ ? area.right() : area.left();
    QPainterPath arrow;
    arrow.moveTo(base, mid - arrowHalf);
    arrow.lineTo(tip, mid);
    arrow.lineTo(base, mid + arrowHalf);
    arrow.closeSubpath();
    return path.united(arrow);
}

void DocumentFolderMenu::popUp(QWidget* anchor)
{
    adjustSize();
    const QRect button(anchor->mapToGlobal(QPoint()), anchor->size());
    QScreen* screen = QGuiApplication::screenAt(button.center());
    if (!screen)
        screen = anchor->screen();
    // The outline stays on the screen's free area; only the shadow's room may run past it.
    const QRect area = screen ? screen->availableGeometry().marginsAdded(room_) : QRect();
    // Beside the button's trailing edge, the arrow's tip two points off it; where that runs past
    // the screen, beside its leading edge with the arrow turned round, when the menu fits there.
    const int trailing = button.right() + 1 + 2 - room_.left();
    const int leading = button.left() - 2 + room_.right() - width();
    arrowTrailing_ =
        area.isValid() && trailing + width() > area.right() + 1 && leading >= area.left();
    QPoint topLeft(arrowTrailing_ ? leading : trailing, button.center().y() - height() / 2);
    if (area.isValid()) {
        topLeft.setX(std::clamp(topLeft.x(), area.left(),
                                std::max(area.left(), area.right() + 1 - width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(),
                                std::max(area.top(), area.bottom() + 1 - height())));
    }
    arrowY_ = button.center().y() - topLeft.y();
    layout()->setContentsMargins(room_.left() + (arrowTrailing_ ? 0 : arrowDepth), room_.top(),
                                 room_.right() + (arrowTrailing_ ? arrowDepth : 0), room_.bottom());
    reshape();
    move(topLeft);
    show();
    // The keyboard comes with it, on the current entry.
    for (QAbstractButton* entry : std::as_const(entries_)) {
        if (entry->property("current").toBool()) {
            entry->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (!entries_.isEmpty())
        entries_.constFirst()->setFocus(Qt::OtherFocusReason);
}

void DocumentFolderMenu::keyPressEvent(QKeyEvent* event)
{
    const qsizetype count = entries_.size();
    const qsizetype at = entries_.indexOf(qobject_cast<QAbstractButton*>(focusWidget()));
    qsizetype next = -1;
    switch (event->key()) {
    case Qt::Key_Down:
        next = at < 0 ? 0 : (at + 1) % count;
        break;
    case Qt::Key_Up:
        next = at < 0 ? count - 1 : (at + count - 1) % count;
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = count - 1;
        break;
    default:
        // Escape closes it, as any popup.
        QWidget::keyPressEvent(event);
        return;
    }
    if (next >= 0 && next < count)
        entries_.at(next)->setFocus(Qt::OtherFocusReason);
    event->accept();
}

void DocumentFolderMenu::resizeEvent(QResizeEvent*)
{
    reshape();
}

void DocumentFolderMenu::reshape()
{
    // Without a compositor the window itself takes the outline's shape.
    if (!testAttribute(Qt::WA_TranslucentBackground))
        setMask(QRegion(outline().toFillPolygon().toPolygon()));
    update();
}

void DocumentFolderMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, testAttribute(Qt::WA_TranslucentBackground));
    const QPainterPath shape = outline();
    Glass::paintShadow(p, shape, menuShadow());
    p.fillPath(shape, Qt::white);
    p.setPen(QPen(Color::separator(), 1));
    p.drawPath(shape);
}

void DocumentFolderMenu::hideEvent(QHideEvent*)
{
    Q_EMIT closed();
}

} // namespace zered
