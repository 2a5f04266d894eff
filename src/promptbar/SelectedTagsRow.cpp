#include "promptbar/SelectedTagsRow.h"

#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Labels.h"
#include "design/Motion.h"
#include "design/PaintedButton.h"
#include "design/Symbols.h"
#include "design/Transition.h"
#include "design/ZeredStrings.h"
#include "promptbar/BarColors.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/SuggestionMenus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSet>

namespace zered {

namespace {

constexpr int kRowHeight = 30;
constexpr int kMaxWidth = SelectedTagsRow::maxWidth;
constexpr Spring kRemoveSpring{0.3, 0.825};

class TagChip final : public QWidget
{
public:
    TagChip(const QColor& border, QWidget* parent)
        : QWidget(parent)
        , border_(border)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 5, 10, 5);
        row->setSpacing(5);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QColor border() const { return border_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QPainterPath shape = Glass::roundedRect(QRectF(rect()), 8);
        // The chips float over whatever window lies behind the bar: on the bar's glass, so
        // their white text reads over a light window too.
        Glass::paintFill(p, shape, Color::zeredSmoke());
        Glass::fillOutline(p, shape, BarColors::white06());
        Glass::paintInnerBorder(p, shape, border_);
    }

private:
    QColor border_;
};

const char* const kRemovesKey = "removes";

void nameRemoveButton(QWidget* button)
{
    button->setAccessibleName((ZeredStrings::shared().isFrench() ? QStringLiteral("Retirer ")
                                                                 : QStringLiteral("Remove ")) +
                              button->property(kRemovesKey).toString());
}

PaintedButton* removeButton(const QString& what, QWidget* parent)
{
    auto* button = new PaintedButton(parent);
    button->setFixedHint(QSize(12, 12));
    button->setProperty(kRemovesKey, what);
    nameRemoveButton(button);
    button->setFocusPolicy(Qt::TabFocus);
    ControlFeedback::setFocusRadius(button, -1);
    button->setObjectName(QStringLiteral("removeButton"));
    button->setPainter([button](QPainter& p, const QRectF& r, bool, bool) {
        const QPixmap x = Symbols::glyph(QStringLiteral("xmark"), BarColors::white85(), 8,
                                         Symbols::Weight::bold, button->devicePixelRatioF());
        const int box = Symbols::boxSize(8);
        p.drawPixmap(QPointF((r.width() - box) / 2.0, (r.height() - box) / 2.0), x);
    });
    return button;
}

QColor pink35()
{
    return Color::withOpacity(Color::zeredPink(), 0.35);
}

} // namespace

SelectedTagsRow::SelectedTagsRow(DesktopViewModel& viewModel, QWidget* parent)
    : QScrollArea(parent)
    , viewModel_(viewModel)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(kRowHeight);
    setMaximumWidth(kMaxWidth);
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);

    strip_ = new QWidget;
    strip_->setAutoFillBackground(false);
    layout_ = new QHBoxLayout(strip_);
    layout_->setContentsMargins(20, 0, 20, 0);
    layout_->setSpacing(6);
    layout_->setSizeConstraint(QLayout::SetFixedSize);
    setWidget(strip_);
    // setWidget() turns the background on; the bar's glass must show through.
    strip_->setAutoFillBackground(false);

    connect(&viewModel_, &DesktopViewModel::selectedDocumentsChanged, this,
            &SelectedTagsRow::rebuild);
    connect(&viewModel_, &DesktopViewModel::attachedImageChanged, this, &SelectedTagsRow::rebuild);
    connect(&ZeredStrings::shared(), &ZeredStrings::languageChanged, this,
            &SelectedTagsRow::retranslate);
    retranslate();
    rebuild();
}

void SelectedTagsRow::retranslate()
{
    setAccessibleName(ZeredStrings::shared().isFrench()
                          ? QStringLiteral("Joints au prochain prompt")
                          : QStringLiteral("Attached to the next prompt"));
    for (QWidget* button : strip_->findChildren<QWidget*>(QStringLiteral("removeButton")))
        nameRemoveButton(button);
}

bool SelectedTagsRow::hasContent(const DesktopViewModel& viewModel)
{
    return !viewModel.selectedDocuments().isEmpty() || viewModel.attachedImage().has_value();
}

QSize SelectedTagsRow::sizeHint() const
{
    return {std::min(kMaxWidth, strip_->sizeHint().width()), kRowHeight};
}

QList<QWidget*> SelectedTagsRow::chips() const
{
    QList<QWidget*> out;
    for (int i = 0; i < layout_->count(); ++i)
        if (QWidget* w = layout_->itemAt(i)->widget())
            out.append(w);
    return out;
}

namespace {
const char* const kChipKey = "chipKey";
const QString kImageKey = QStringLiteral("image");

TransitionStyle chipStyle(const QWidget* chip)
{
    return chip->property(kChipKey).toString() == kImageKey ? TransitionStyle::scaleAndFade(0.85)
                                                            : TransitionStyle::fadeOnly();
}
} // namespace

void SelectedTagsRow::rebuild()
{
    // A remove button rebuilds the row from inside its own click: retire old chips later. A chip
    // whose item went leaves where it stood (fading, under the removal's spring); the others are
    // built afresh in their new places.
    QSet<QString> before;
    QList<QWidget*> old;
    while (QLayoutItem* item = layout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            before.insert(w->property(kChipKey).toString());
            old.append(w);
        }
        delete item;
    }
    for (int i = 0; i < viewModel_.selectedDocuments().size(); ++i) {
        QWidget* chip = documentChip(i);
        chip->setProperty(kChipKey, viewModel_.selectedDocuments().at(i).id.toString());
        layout_->addWidget(chip, 0, Qt::AlignVCenter);
    }
    if (viewModel_.attachedImage()) {
        QWidget* chip = imageChip();
        chip->setProperty(kChipKey, kImageKey);
        layout_->addWidget(chip, 0, Qt::AlignVCenter);
    }
    QSet<QString> after;
    // A child added to a shown row stays hidden until the next event-loop turn, and hidden
    // chips take no room: show them now so the row is measured with them.
    for (QWidget* chip : chips()) {
        const QString key = chip->property(kChipKey).toString();
        after.insert(key);
        if (before.contains(key))
            chip->show();
        else
            Transition::show(chip, chipStyle(chip), Motion::currentAnimation());
    }
    for (QWidget* w : std::as_const(old)) {
        const QString key = w->property(kChipKey).toString();
        if (after.contains(key) || w->isHidden()) {
            w->hide();
            w->deleteLater();
            continue;
        }
        QPointer<QWidget> gone(w);
        w->raise();
        Transition::hide(w, chipStyle(w), Motion::currentAnimation(), [gone] {
            if (gone)
                gone->deleteLater();
        });
    }
    strip_->adjustSize();
    strip_->setFixedHeight(kRowHeight);
    updateGeometry();
}

QWidget* SelectedTagsRow::documentChip(int index)
{
    const VaultDocument& document = viewModel_.selectedDocuments().at(index);
    const bool isTemplate = document.category.toRaw() == QLatin1String("template");
    auto* chip = new TagChip(isTemplate ? pink35() : BarColors::white18(), strip_);
    auto* row = static_cast<QHBoxLayout*>(chip->layout());
    if (isTemplate) {
        row->addWidget(Labels::text(QStringLiteral("#"), Fonts::instrumentSans(11, QFont::Bold),
                                    Color::zeredPink(), chip));
    } else {
        auto* dot = new QWidget(chip);
        dot->setFixedSize(7, 7);
        const QColor color = Color::hex(document.categoryColorHex());
        dot->setProperty("dotColor", color);
        dot->setObjectName(QStringLiteral("categoryDot"));
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(color.name()));
        row->addWidget(dot, 0, Qt::AlignVCenter);
    }
    const QString title =
        isTemplate ? PromptSuggestionMenu::displayTitle(document.title) : document.title;
    auto* label = Labels::text(title, Fonts::instrumentSans(11, QFont::Medium), Qt::white, chip);
    label->setObjectName(QStringLiteral("chipTitle"));
    row->addWidget(label);
    auto* remove = removeButton(title, chip);
    row->addWidget(remove, 0, Qt::AlignVCenter);
    chip->setAccessibleName(title);
    const QUuid id = document.id;
    connect(remove, &PaintedButton::clicked, this, [this, id] {
        QList<VaultDocument> kept;
        for (const VaultDocument& d : viewModel_.selectedDocuments())
            if (d.id != id)
                kept.append(d);
        if (kept.size() != viewModel_.selectedDocuments().size())
            Motion::withAnimation(kRemoveSpring, [&] { viewModel_.setSelectedDocuments(kept); });
    });
    return chip;
}

QWidget* SelectedTagsRow::imageChip()
{
    const auto& image = *viewModel_.attachedImage();
    auto* chip = new TagChip(pink35(), strip_);
    chip->setObjectName(QStringLiteral("imageChip"));
    auto* row = static_cast<QHBoxLayout*>(chip->layout());
    auto* thumb = new QLabel(chip);
    thumb->setFixedSize(16, 16);
    {
        // Scaled to fill and cut, with rounded corners.
        const qreal dpr = devicePixelRatioF();
        QPixmap pm(int(16 * dpr), int(16 * dpr));
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setClipPath(Glass::roundedRect(QRectF(0, 0, pm.width(), pm.height()), 3 * dpr));
        const QImage scaled =
            image.image.scaled(pm.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(
            QPointF((pm.width() - scaled.width()) / 2.0, (pm.height() - scaled.height()) / 2.0),
            scaled);
        p.end();
        pm.setDevicePixelRatio(dpr);
        thumb->setPixmap(pm);
    }
    row->addWidget(thumb);
    auto* name = new ElidedLabel(image.name, Qt::ElideMiddle, chip);
    name->setObjectName(QStringLiteral("chipTitle"));
    name->setFont(Fonts::instrumentSans(11, QFont::Medium));
    Labels::setTextColor(name, Qt::white);
    name->setMaximumWidth(180);
    row->addWidget(name);
    auto* remove = removeButton(image.name, chip);
    row->addWidget(remove, 0, Qt::AlignVCenter);
    chip->setAccessibleName(image.name);
    connect(remove, &PaintedButton::clicked, this, [this] {
        Motion::withAnimation(kRemoveSpring, [this] { viewModel_.setAttachedImage(std::nullopt); });
    });
    return chip;
}

} // namespace zered
