#include "vault/DocumentFolderMenu.h"

#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/PillButton.h"
#include "design/RoundedBox.h"
#include "promptbar/BarStyle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace zered {

namespace {
constexpr int arrowDepth = 8;
constexpr int arrowHalf = 9;
constexpr qreal cornerRadius = 10;
constexpr int menuWidth = 220;

// One entry: a symbol, the name as given, and a check mark on the current folder.
QAbstractButton* entry(const QString& symbol, const QColor& symbolColor, const QString& name,
                       bool current, QWidget* parent)
{
    auto* button = new PaintedButton(parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(name);
    button->setPainter([button](QPainter& p, const QRectF& r, bool hovered, bool) {
        if (hovered || button->hasFocus())
            p.fillRect(r, Color::withOpacity(Color::zeredBlack(), 0.04));
    });
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(BarUi::symbol(symbol, symbolColor, 12, Symbols::Weight::regular, button));
    row->addWidget(BarUi::text(name, Fonts::system(13), Color::hex(QStringLiteral("#1C1C1E")), button), 1);
    auto* check = BarUi::symbol(QStringLiteral("checkmark"), Color::zeredTextPrimary(), 11,
                                Symbols::Weight::semibold, button);
    check->setVisible(current);
    row->addWidget(check);
    button->setProperty("current", current);
    return button;
}
} // namespace

DocumentFolderMenu::DocumentFolderMenu(const QList<VaultFolder>& folders,
                                       std::optional<QUuid> currentFolderId,
                                       const QString& noFolderText, Choice onChoose, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), onChoose_(std::move(onChoose))
{
    // A click on "Change" while the menu is open only closes it.
    setAttribute(Qt::WA_NoMouseReplay);
    setAttribute(Qt::WA_DeleteOnClose);
    if (Glass::isTranslucent())
        setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QStringLiteral("Dossier"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(arrowDepth, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = BarUi::text(QStringLiteral("Dossier"), Fonts::system(11, QFont::DemiBold),
                                Color::systemGray(), this);
    caption->setContentsMargins(12, 12, 12, 0);
    column->addWidget(caption);
    auto* line = new RoundedBox(this);
    line->setCornerRadius(0);
    line->setFill(Color::separator());
    line->setFixedHeight(1);
    column->addWidget(line);

    auto choose = [this](std::optional<QUuid> id) {
        const Choice onChoose = onChoose_;
        close();
        if (onChoose)
            onChoose(id);
    };
    auto* none = entry(QStringLiteral("tray"), Color::systemGray(), noFolderText, !currentFolderId, this);
    connect(none, &QAbstractButton::clicked, this, [choose] { choose(std::nullopt); });
    entries_.append(none);
    column->addWidget(none);
    for (const VaultFolder& folder : folders) {
        auto* button = entry(QStringLiteral("folder.fill"), Color::withOpacity(Color::zeredTextPrimary(), 0.7),
                             folder.name, currentFolderId == folder.id, this);
        const QUuid id = folder.id;
        connect(button, &QAbstractButton::clicked, this, [choose, id] { choose(id); });
        entries_.append(button);
        column->addWidget(button);
    }
    column->addSpacing(8);
    setFixedWidth(menuWidth + arrowDepth);
}

QPainterPath DocumentFolderMenu::outline() const
{
    const QRectF body = QRectF(rect()).adjusted(arrowDepth, 0, 0, 0);
    QPainterPath path = Glass::roundedRect(body, cornerRadius);
    const qreal mid = height() / 2.0;
    QPainterPath arrow;
    arrow.moveTo(arrowDepth + 1, mid - arrowHalf);
    arrow.lineTo(0, mid);
    arrow.lineTo(arrowDepth + 1, mid + arrowHalf);
    arrow.closeSubpath();
    return path.united(arrow);
}

void DocumentFolderMenu::popUp(QWidget* anchor)
{
    adjustSize();
    const QPoint edge = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height() / 2));
    QPoint topLeft(edge.x() + 2, edge.y() - height() / 2);
    if (QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(topLeft);
    show();
}

void DocumentFolderMenu::resizeEvent(QResizeEvent*)
{
    // Without a compositor the window itself takes the outline's shape.
    if (!testAttribute(Qt::WA_TranslucentBackground))
        setMask(QRegion(outline().toFillPolygon().toPolygon()));
}

void DocumentFolderMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, testAttribute(Qt::WA_TranslucentBackground));
    const QPainterPath shape = outline();
    p.fillPath(shape, Qt::white);
    p.setPen(QPen(Color::separator(), 1));
    p.drawPath(shape);
}

void DocumentFolderMenu::hideEvent(QHideEvent*)
{
    Q_EMIT closed();
}

} // namespace zered
