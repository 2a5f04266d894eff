#include "vault/ZeredDropZone.h"

#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Labels.h"
#include "design/Motion.h"
#include "design/PillButton.h"
#include "design/Shadow.h"
#include "design/ShadowHost.h"
#include "design/Tween.h"

#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace zered {

namespace {
constexpr qreal emojiPointSize = 40;
const QString idleEmoji = QStringLiteral("\U0001F4C4");     // 📄
const QString draggingEmoji = QStringLiteral("\U0001F929"); // 🤩
} // namespace

ZeredDropZone::ZeredDropZone(DropAction onDrop, std::function<void()> onManualSelect,
                             QWidget* parent)
    : QWidget(parent)
    , onDrop_(std::move(onDrop))
    , onManualSelect_(std::move(onManualSelect))
{
    setAcceptDrops(true);
    setAccessibleName(QStringLiteral("Drag or drop your file"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 40, 0, 40);
    column->setSpacing(16);

    // The emoji is painted by the zone itself so that it can grow past this place when it scales.
    emojiPlace_ = new QWidget(this);
    const QFontMetricsF emojiMetrics(Fonts::system(emojiPointSize));
    emojiPlace_->setFixedSize(int(std::ceil(emojiMetrics.horizontalAdvance(idleEmoji))),
                              int(std::ceil(emojiMetrics.height())));
    column->addWidget(emojiPlace_, 0, Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    headline_ = Labels::text(QStringLiteral("Drag or drop your file"),
                             Fonts::display(15, QFont::Bold), Color::zeredTextPrimary(), this);
    texts->addWidget(headline_, 0, Qt::AlignHCenter);
    const QFont small = Fonts::instrumentSans(11, QFont::Medium);
    texts->addWidget(Labels::text(QStringLiteral("PDF or Word document (.docx)"), small,
                                  Color::zeredGray(), this),
                     0, Qt::AlignHCenter);
    texts->addWidget(Labels::text(QStringLiteral("or"), small, Color::zeredGray(), this), 0,
                     Qt::AlignHCenter);

    browse_ = new PillButton(this);
    browse_->setText(QStringLiteral("Browse"));
    PillButton::Look look;
    look.symbol = QStringLiteral("folder.fill");
    look.symbolSize = 11;
    look.symbolColor = Qt::white;
    look.font = Fonts::display(12, QFont::Bold);
    look.textColor = Qt::white;
    look.padding = QMargins(18, 9, 18, 9);
    look.spacing = 6;
    look.fill = Color::zeredAccentPink();
    look.shadow = Shadow{Color::withOpacity(Color::zeredAccentPink(), 0.45), 10, QPointF(0, 3)};
    browse_->setLook(look);
    connect(browse_, &QAbstractButton::clicked, this, [this] {
        if (onManualSelect_)
            onManualSelect_();
    });
    texts->addWidget(browse_, 0, Qt::AlignHCenter);
    column->addLayout(texts);

    shadows_ = new ShadowHost(this);
    scale_ = new Tween(1.0, this);
    connect(scale_, &Tween::changed, this, qOverload<>(&QWidget::update));
}

qreal ZeredDropZone::emojiScale() const
{
    return scale_->value();
}

QString ZeredDropZone::emoji() const
{
    return isDragging_ ? draggingEmoji : idleEmoji;
}

QString ZeredDropZone::headline() const
{
    return headline_->text();
}

QList<QUrl> ZeredDropZone::fileUrls(const QMimeData* data)
{
    QList<QUrl> urls;
    if (!data || !data->hasUrls())
        return urls;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            urls.append(url);
    }
    return urls;
}

void ZeredDropZone::setDragging(bool dragging)
{
    if (isDragging_ == dragging)
        return;
    isDragging_ = dragging;
    headline_->setText(dragging ? QStringLiteral("Drop your file here!")
                                : QStringLiteral("Drag or drop your file"));
    Labels::setTextColor(headline_,
                         dragging ? Color::zeredAccentPink() : Color::zeredTextPrimary());
    scale_->animateTo(dragging ? 1.2 : 1.0, Curve::springy(0.3, 0.6));
    update();
    Q_EMIT draggingChanged(dragging);
}

void ZeredDropZone::dragEnterEvent(QDragEnterEvent* event)
{
    if (fileUrls(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDragging(true);
}

void ZeredDropZone::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDragging(false);
    event->accept();
}

void ZeredDropZone::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = fileUrls(event->mimeData());
    event->acceptProposedAction();
    setDragging(false);
    if (onDrop_)
        onDrop_(urls);
}

void ZeredDropZone::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Glass::roundedRect(QRectF(rect()), 24);
    p.fillPath(shape, isDragging_ ? Color::withOpacity(Color::zeredAccentPink(), 0.08)
                                  : Color::hex(QStringLiteral("#FCF8FB")));
    // The dashed border lies inside the shape: stroked along an outline inset by half its width.
    const qreal width = isDragging_ ? 2.0 : 1.5;
    QPen pen(isDragging_ ? Color::zeredAccentPink()
                         : Color::withOpacity(Color::zeredAccentPink(), 0.45));
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Qt counts dashes in pen widths.
    pen.setDashPattern({8 / width, 6 / width});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(Glass::roundedRect(
        QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 24 - width / 2));
    shadows_->paint(p);

    const QRectF place = QRectF(emojiPlace_->geometry());
    p.save();
    p.translate(place.center());
    p.scale(emojiScale(), emojiScale());
    p.setFont(Fonts::system(emojiPointSize));
    p.setPen(Color::zeredTextPrimary());
    p.drawText(QRectF(-place.width(), -place.height() / 2, place.width() * 2, place.height()),
               Qt::AlignCenter, emoji());
    p.restore();
}

} // namespace zered
