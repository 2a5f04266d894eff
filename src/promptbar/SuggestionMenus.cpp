#include "promptbar/SuggestionMenus.h"

#include "design/Accessibility.h"
#include "design/Color.h"
#include "design/FittedScroll.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Labels.h"
#include "design/Motion.h"
#include "design/PaintedButton.h"
#include "design/Symbols.h"
#include "promptbar/BarColors.h"
#include "promptbar/DesktopViewModel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace zered {

namespace {

Shadow menuShadow(const QColor& color)
{
    return Shadow{color, 20, QPointF(0, 8)};
}

QWidget* iconTile(const QColor& fill, QWidget* content, QWidget* parent)
{
    auto* tile = new QWidget(parent);
    tile->setFixedSize(26, 26);
    tile->setAutoFillBackground(false);
    auto* l = new QHBoxLayout(tile);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(content, 0, Qt::AlignCenter);
    content->setParent(tile);
    tile->setProperty("tileFill", fill);
    return tile;
}

// Paints the rounded tile behind an icon.
class TilePainter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* w = static_cast<QWidget*>(watched);
            QPainter p(w);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(Glass::roundedRect(QRectF(w->rect()), 6),
                       w->property("tileFill").value<QColor>());
        }
        return false;
    }
};

TilePainter* tilePainter()
{
    static auto* painter = new TilePainter;
    return painter;
}

} // namespace

SuggestionMenu::SuggestionMenu(DesktopViewModel& viewModel, const QString& query, QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel)
    , query_(query)
{
    setAttribute(Qt::WA_TranslucentBackground);
    layout_ = new QVBoxLayout(this);
    layout_->setSpacing(2);
    layout_->setSizeConstraint(QLayout::SetFixedSize);
    layout_->setContentsMargins(6, 0, 6, 8);
    rowsArea_ = new FittedScroll(menuWidth - 12, this);
    auto* rows = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(2);
    rowsArea_->setWidget(rows);
    rows->setAutoFillBackground(false);
    rowsArea_->setFixedWidth(menuWidth - 12);
    layout_->addWidget(rowsArea_);
    connect(&viewModel_, &DesktopViewModel::allVaultItemsChanged, this, &SuggestionMenu::rebuild);
}

void SuggestionMenu::setQuery(const QString& query)
{
    if (query == query_)
        return;
    query_ = query;
    rebuild();
}

void SuggestionMenu::rebuild()
{
    const bool wasEmpty = items_.isEmpty();
    items_ = filtered();

    // Rows are rebuilt from scratch; the hovered row survives when its item is still listed.
    // A pick rebuilds the menu from inside the clicked row's signal: retire old rows later.
    for (PaintedButton* row : std::as_const(rows_)) {
        row->hide();
        row->deleteLater();
    }
    rows_.clear();

    if (!header_) {
        header_ = new QWidget(this);
        auto* headerRow = new QHBoxLayout(header_);
        headerRow->setContentsMargins(14, 10, 14, 4);
        QFont headerFont = Fonts::instrumentSans(10, QFont::DemiBold);
        headerFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        auto* headerLabel =
            Labels::text(headerText().toUpper(), headerFont, headerColor(), header_);
        headerLabel->setObjectName(QStringLiteral("menuHeader"));
        headerRow->addWidget(headerLabel);
        headerRow->addStretch(1);
        layout_->insertWidget(0, header_);
    }

    bool hoveredStillListed = false;
    for (const VaultDocument& document : items_) {
        auto* row = new PaintedButton(rowsArea_->widget());
        row->setAccessibleName(document.title);
        row->setProperty("documentId", document.id);
        row->setFixedWidth(menuWidth - 12);
        auto* content = new QHBoxLayout(row);
        content->setContentsMargins(10, 7, 10, 7);
        content->setSpacing(10);
        QWidget* inner = rowContent(document, row);
        content->addWidget(inner);
        const QUuid id = document.id;
        row->setPainter([this, id](QPainter& p, const QRectF& r, bool, bool) {
            if (hoveredItem_ == id)
                p.fillPath(Glass::roundedRect(r, 10), BarColors::white06());
        });
        connect(row, &PaintedButton::hovered, this, [this, id](bool inside) {
            hoveredItem_ = inside ? std::optional<QUuid>(id) : std::nullopt;
            keyboardLit_ = false;
            for (PaintedButton* r : rows_)
                r->update();
        });
        // The pick runs inside the menus' spring: the menu fades out and the chip row comes in.
        connect(row, &PaintedButton::clicked, this, [this, document] {
            Motion::withAnimation(Spring{0.3, 0.825}, [this, &document] { pick(document); });
        });
        rowsLayout_->addWidget(row);
        rows_.append(row);
        hoveredStillListed = hoveredStillListed || hoveredItem_ == id;
    }
    if (!hoveredStillListed) {
        hoveredItem_.reset();
        keyboardLit_ = false;
    }

    // A new list is read from its top.
    rowsArea_->verticalScrollBar()->setValue(0);
    setVisible(!items_.isEmpty());
    updateGeometry();
    update();
    if (wasEmpty != items_.isEmpty())
        Q_EMIT emptinessChanged(items_.isEmpty());
}

int SuggestionMenu::currentRow() const
{
    if (!hoveredItem_)
        return -1;
    for (int i = 0; i < items_.size(); ++i)
        if (items_.at(i).id == *hoveredItem_)
            return i;
    return -1;
}

void SuggestionMenu::setCurrentRow(int row)
{
    hoveredItem_ =
        row >= 0 && row < items_.size() ? std::optional<QUuid>(items_.at(row).id) : std::nullopt;
    keyboardLit_ = hoveredItem_.has_value();
    for (int i = 0; i < rows_.size(); ++i) {
        Accessibility::setSelected(rows_.at(i), i == row);
        rows_.at(i)->update();
    }
    if (row >= 0 && row < rows_.size())
        rowsArea_->keepVisible(rows_.at(row));
    // The keyboard stays in the field: a screen reader is told which row it points at.
    if (row >= 0 && row < rows_.size() && QAccessible::isActive()) {
        QAccessibleEvent event(rows_.at(row), QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

int SuggestionMenu::naturalHeight() const
{
    return sizeHint().height() - rowsArea_->sizeHint().height() + rowsArea_->contentHeight();
}

int SuggestionMenu::leastHeight() const
{
    // The header and the first row.
    const int firstRow = rows_.isEmpty() ? 0 : rows_.first()->sizeHint().height();
    return sizeHint().height() - rowsArea_->sizeHint().height() + firstRow;
}

void SuggestionMenu::setHeightLimit(int height)
{
    const int chrome = sizeHint().height() - rowsArea_->sizeHint().height();
    rowsArea_->setHeightLimit(height >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : height - chrome);
}

QPainterPath SuggestionMenu::shadowShape() const
{
    return Glass::roundedRect(QRectF(rect()), 16);
}

Shadow SuggestionMenu::castShadow() const
{
    return items_.isEmpty() ? Shadow{} : menuShadow(shadowColor());
}

void SuggestionMenu::paintEvent(QPaintEvent*)
{
    if (items_.isEmpty())
        return;
    QPainter p(this);
    const QPainterPath shape = shadowShape();
    Glass::fillOutline(p, shape, Color::zeredInk());
    Glass::paintInnerBorder(p, shape, borderColor());
}

// --- "@" ----------------------------------------------------------------------------------------

VaultSuggestionMenu::VaultSuggestionMenu(DesktopViewModel& viewModel, const QString& query,
                                         QWidget* parent)
    : SuggestionMenu(viewModel, query, parent)
{
    setAccessibleName(QStringLiteral("Vault"));
    rebuild();
}

QList<VaultDocument> VaultSuggestionMenu::filteredItems(const QList<VaultDocument>& all,
                                                        const QString& query)
{
    QList<VaultDocument> out;
    for (const VaultDocument& d : all) {
        if (out.size() == maxItems)
            break;
        if (query.isEmpty() || d.title.contains(query, Qt::CaseInsensitive))
            out.append(d);
    }
    return out;
}

QList<VaultDocument> VaultSuggestionMenu::filtered() const
{
    return filteredItems(viewModel_.allVaultItems(), query());
}

void VaultSuggestionMenu::selectDocument(const VaultDocument& document)
{
    QString text = viewModel_.inputText();
    const QString mention = QLatin1Char('@') + query();
    qsizetype at = text.lastIndexOf(mention);
    if (at >= 0) {
        text.remove(at, mention.size());
    } else if ((at = text.lastIndexOf(QLatin1Char('@'))) >= 0) {
        text.remove(at, 1);
    }
    viewModel_.setInputText(text);
    QList<VaultDocument> selected = viewModel_.selectedDocuments();
    for (const VaultDocument& d : selected)
        if (d.id == document.id)
            return;
    selected.append(document);
    viewModel_.setSelectedDocuments(selected);
}

QString VaultSuggestionMenu::headerText() const
{
    return QStringLiteral("Vault");
}

QColor VaultSuggestionMenu::headerColor() const
{
    return BarColors::white85();
}

QColor VaultSuggestionMenu::borderColor() const
{
    return Color::withOpacity(Color::zeredPink(), 0.22);
}

QColor VaultSuggestionMenu::shadowColor() const
{
    return Color::withOpacity(Color::zeredPink(), 0.10);
}

QWidget* VaultSuggestionMenu::rowContent(const VaultDocument& document, QWidget* parent) const
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const QColor color = Color::hex(document.categoryColorHex());
    auto* tile = iconTile(
        Color::withOpacity(color, 0.15),
        Labels::symbol(document.category.iconName(), color, 11, Symbols::Weight::semibold, w), w);
    tile->installEventFilter(tilePainter());
    row->addWidget(tile);
    auto* title = new ElidedLabel(document.title, Qt::ElideRight, w);
    title->setObjectName(QStringLiteral("rowTitle"));
    title->setFont(Fonts::instrumentSans(13, QFont::Medium));
    Labels::setTextColor(title, Qt::white);
    row->addWidget(title, 1);
    return w;
}

// --- "#" ----------------------------------------------------------------------------------------

PromptSuggestionMenu::PromptSuggestionMenu(DesktopViewModel& viewModel, const QString& query,
                                           QWidget* parent)
    : SuggestionMenu(viewModel, query, parent)
{
    setAccessibleName(QStringLiteral("Templates"));
    rebuild();
}

QString PromptSuggestionMenu::displayTitle(const QString& title)
{
    QString shown = title;
    return shown.replace(QLatin1Char(' '), QLatin1Char('_'));
}

QList<VaultDocument> PromptSuggestionMenu::filteredTemplates(const QList<VaultDocument>& all,
                                                             const QString& query)
{
    QString search = query;
    search.replace(QLatin1Char('_'), QLatin1Char(' '));
    QList<VaultDocument> out;
    for (const VaultDocument& d : all) {
        if (out.size() == maxItems)
            break;
        if (d.category.toRaw() != QLatin1String("template"))
            continue;
        if (search.isEmpty() || d.title.contains(search, Qt::CaseInsensitive))
            out.append(d);
    }
    return out;
}

QList<VaultDocument> PromptSuggestionMenu::filtered() const
{
    return filteredTemplates(viewModel_.allVaultItems(), query());
}

void PromptSuggestionMenu::selectTemplate(const VaultDocument& document)
{
    viewModel_.selectMentionedDocument(document);
}

QString PromptSuggestionMenu::headerText() const
{
    return QStringLiteral("Templates");
}

QColor PromptSuggestionMenu::headerColor() const
{
    return Color::withOpacity(Color::zeredPink(), 0.7);
}

QColor PromptSuggestionMenu::borderColor() const
{
    return Color::withOpacity(Color::zeredPink(), 0.28);
}

QColor PromptSuggestionMenu::shadowColor() const
{
    return Color::withOpacity(Color::zeredPink(), 0.12);
}

QWidget* PromptSuggestionMenu::rowContent(const VaultDocument& document, QWidget* parent) const
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* hash = Labels::text(QStringLiteral("#"), Fonts::instrumentSans(13, QFont::Bold),
                              Color::zeredPink(), w);
    hash->setAlignment(Qt::AlignCenter);
    auto* tile = iconTile(Color::withOpacity(Color::zeredPink(), 0.12), hash, w);
    tile->installEventFilter(tilePainter());
    row->addWidget(tile, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ElidedLabel(displayTitle(document.title), Qt::ElideRight, w);
    title->setObjectName(QStringLiteral("rowTitle"));
    title->setFont(Fonts::instrumentSans(13, QFont::DemiBold));
    Labels::setTextColor(title, Qt::white);
    texts->addWidget(title);
    if (document.source && *document.source != QLatin1String("manual")) {
        auto* source = Labels::text(*document.source, Fonts::instrumentSans(10, QFont::Medium),
                                    BarColors::white85(), w);
        source->setObjectName(QStringLiteral("rowSource"));
        source->setWordWrap(true);
        texts->addWidget(source);
    }
    row->addLayout(texts, 1);
    return w;
}

} // namespace zered
