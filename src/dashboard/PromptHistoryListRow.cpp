#include "dashboard/PromptHistoryListRow.h"

#include "backend/VaultService.h"
#include "dashboard/DashboardParts.h"
#include "design/Accessibility.h"
#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/Divider.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Labels.h"
#include "design/Motion.h"
#include "design/PillButton.h"
#include "design/SpringReveal.h"
#include "design/StyledTextView.h"
#include "design/ZeredStrings.h"
#include "model/UnicodeText.h"
#include "platform/LocaleDates.h"
#include "platform/x11/ClipboardWriter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace zered {

using namespace DashboardParts;

namespace {

// The expand button opens and closes the row with this spring.
constexpr Spring kExpandSpring{0.3, 0.8};
// How much of the intent names the row's expand button.
constexpr qsizetype kNamedIntentLength = 60;

PillButton* badge(const QString& symbol, qreal symbolSize, const QString& text, const QFont& font,
                  int spacing, QMargins padding, const QColor& fill, QWidget* parent)
{
    auto* b = new PillButton(parent);
    b->setText(text);
    PillButton::Look look;
    look.symbol = symbol;
    look.symbolSize = symbolSize;
    look.symbolWeight = Symbols::Weight::bold;
    look.symbolColor = Color::zeredTextPrimary();
    look.font = font;
    look.textColor = Color::zeredTextPrimary();
    look.spacing = spacing;
    look.padding = padding;
    look.fill = fill;
    b->setLook(look);
    makeBadge(b);
    return b;
}

} // namespace

PromptHistoryListRow::PromptHistoryListRow(const PromptHistoryItem& item,
                                           std::function<void()> onSaveTemplate,
                                           OpenDocument onOpenDocument,
                                           std::shared_ptr<HistoryRowState> state,
                                           HistoryRowServices services, QWidget* parent)
    : QWidget(parent)
    , item_(item)
    , onSaveTemplate_(std::move(onSaveTemplate))
    , onOpenDocument_(std::move(onOpenDocument))
    , state_(std::move(state))
    , services_(std::move(services))
{
    setAccessibleName(item_.originalIntent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    // The expanded part carries the gap above it, so a closed row ends at its header.
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    auto* intent = new StyledTextView(this);
    intent->setTextFont(Fonts::instrumentSans(13, QFont::DemiBold));
    intent->setTextColor(Color::charcoal());
    intent->setMaximumLines(2);
    intent->setPlainText(withLineBreaks(item_.originalIntent));
    texts->addWidget(intent);
    meta_ = new QWidget(this);
    new QHBoxLayout(meta_);
    texts->addWidget(meta_, 0, Qt::AlignLeft);
    header->addLayout(texts, 1);

    expand_ = new PillButton(this);
    expand_->setFixedSize(26, 26);
    connect(expand_, &QAbstractButton::clicked, this, &PromptHistoryListRow::toggleExpanded);
    header->addWidget(expand_, 0, Qt::AlignTop);
    column->addLayout(header);

    expanded_ = new QWidget(this);
    new QVBoxLayout(expanded_);
    // The chips and the expanded part are made again as titles arrive and the row opens.
    ControlFeedback::keepTabOrder(this);
    reveal_ = new SpringReveal(expanded_, 12, state_->isExpanded, this);
    column->addWidget(reveal_);

    rebuildMeta();
    rebuildExpanded();

    connect(state_.get(), &HistoryRowState::titlesResolved, this, [this] {
        rebuildMeta();
        rebuildExpanded();
    });
    if (!item_.documentsUsed.isEmpty() && !state_->didResolve) {
        state_->didResolve = true;
        resolveDocumentTitles();
    }
}

std::optional<QString> PromptHistoryListRow::precisionBadgeText(double inputPrecision,
                                                                double outputPrecision)
{
    if (!(outputPrecision > inputPrecision))
        return std::nullopt;
    const double gain = std::max(0.0, outputPrecision - inputPrecision);
    return QLatin1Char('+') + QString::number(qint64(std::round(gain))) + QLatin1Char('%');
}

QList<QUuid> PromptHistoryListRow::idsToResolve(const QList<DocumentReference>& documents)
{
    QList<QUuid> ids;
    for (const DocumentReference& reference : documents) {
        if (!reference.title.isEmpty())
            continue;
        const QUuid id = QUuid::fromString(reference.id);
        if (!id.isNull())
            ids.append(id);
    }
    return ids;
}

QCoro::Task<void> PromptHistoryListRow::resolveDocumentTitles()
{
    const QList<QUuid> ids = idsToResolve(item_.documentsUsed);
    if (ids.isEmpty())
        co_return;
    // The state outlives the row (the list rebuilds its rows); the row may not.
    const std::shared_ptr<HistoryRowState> state = state_;
    VaultService& vault = services_.vault;
    QList<VaultDocument> documents;
    try {
        documents = co_await vault.fetchDocuments(ids);
    } catch (const std::exception&) {
        co_return;
    }
    for (const VaultDocument& document : documents)
        state->resolvedTitles.insert(document.id.toString(QUuid::WithoutBraces).toLower(),
                                     document.title);
    Q_EMIT state->titlesResolved();
}

QString PromptHistoryListRow::timeText() const
{
    // In the interface's language, as every other word of the row.
    return LocaleDates::shortRelative(item_.timestamp, services_.now(),
                                      services_.strings.dateLocale());
}

void PromptHistoryListRow::refreshTime()
{
    if (!time_)
        return;
    const QString shown = timeText();
    if (shown == time_->text())
        return;
    time_->setText(shown);
    nameExpandButton();
}

void PromptHistoryListRow::nameExpandButton()
{
    // Every row has its own button: the name says which prompt it opens, by the start of its
    // intent (when made, for a blank one).
    QString which = item_.originalIntent.simplified();
    if (which.isEmpty())
        which = timeText();
    else if (const QString start = unicode::leftCharacters(which, kNamedIntentLength);
             start.size() < which.size())
        which = start + QStringLiteral("\u2026");
    const QString action =
        state_->isExpanded
            ? text(services_.strings, QStringLiteral("Collapse"), QStringLiteral("Réduire"))
            : text(services_.strings, QStringLiteral("Expand"), QStringLiteral("Développer"));
    // French sets a no-break space before a colon.
    expand_->setAccessibleName(
        action + text(services_.strings, QStringLiteral(": "), QStringLiteral("\u00A0: ")) + which);
}

void PromptHistoryListRow::rebuildMeta()
{
    auto* row = static_cast<QHBoxLayout*>(meta_->layout());
    while (QLayoutItem* old = row->takeAt(0)) {
        if (QWidget* w = old->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete old;
    }
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    precision_ = nullptr;
    templateBadge_ = nullptr;
    compact_ = nullptr;

    time_ = Labels::text(timeText(), Fonts::instrumentSans(11, QFont::Medium),
                         Color::zeredTextSecondary(), meta_, Labels::Clicks::PassThrough);
    row->addWidget(time_);
    if (!item_.documentsUsed.isEmpty()) {
        compact_ = new CompactDocChips(item_.documentsUsed, state_->resolvedTitles, onOpenDocument_,
                                       meta_);
        row->addWidget(compact_);
    } else if (const auto gain = precisionBadgeText(item_.inputPrecision, item_.outputPrecision)) {
        precision_ =
            badge(QStringLiteral("arrow.up.right"), 8, *gain, Fonts::system(9, QFont::Bold), 2,
                  QMargins(7, 3, 7, 3), Color::zeredAccent(), meta_);
        row->addWidget(precision_);
    }
    if (item_.isSavedAsTemplate) {
        templateBadge_ = badge(QStringLiteral("wand.and.stars"), 9, QStringLiteral("Template"),
                               Fonts::instrumentSans(10, QFont::Medium), 3, QMargins(8, 3, 8, 3),
                               Color::withOpacity(Color::zeredAccentPink(), 0.2), meta_);
        row->addWidget(templateBadge_);
    }
}

void PromptHistoryListRow::rebuildExpanded()
{
    PillButton::Look chevron;
    chevron.symbol =
        state_->isExpanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
    chevron.symbolSize = 10;
    chevron.symbolWeight = Symbols::Weight::semibold;
    chevron.symbolColor = Color::zeredTextSecondary();
    chevron.padding = {};
    chevron.fill = Color::systemGray6();
    expand_->setLook(chevron);
    nameExpandButton();
    Accessibility::setExpanded(expand_, state_->isExpanded);

    section_ = nullptr;
    prompt_ = nullptr;
    copy_ = nullptr;
    save_ = nullptr;
    if (!state_->isExpanded) {
        // The parts close with the row and go once it has closed.
        reveal_->setShown(false, [this] { clearExpanded(); });
        return;
    }
    clearExpanded();
    auto* column = static_cast<QVBoxLayout*>(expanded_->layout());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new Divider(expanded_, Color::zeredLightGray()));
    if (!item_.documentsUsed.isEmpty()) {
        section_ = new DocumentsUsedSection(item_.documentsUsed, state_->resolvedTitles,
                                            onOpenDocument_, services_.strings, expanded_);
        column->addWidget(section_);
    }
    prompt_ = new StyledTextView(expanded_);
    prompt_->setTextFont(Fonts::instrumentSans(12));
    prompt_->setTextColor(Color::zeredTextSecondary());
    prompt_->setPlainText(withLineBreaks(item_.generatedPrompt.toString()));
    column->addWidget(prompt_);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    copy_ = new PillButton(expanded_);
    copy_->setText(text(services_.strings, QStringLiteral("Copy →"), QStringLiteral("Copier →")));
    PillButton::Look copyLook =
        capsuleLook(QStringLiteral("doc.on.doc"), Fonts::display(12, QFont::Bold), Qt::white,
                    Color::charcoal(), QMargins(14, 7, 14, 7), 6);
    copyLook.symbolSize = 11;
    copyLook.symbolWeight = Symbols::Weight::regular;
    copy_->setLook(copyLook);
    connect(copy_, &QAbstractButton::clicked, this, &PromptHistoryListRow::copyPrompt);
    actions->addWidget(copy_);
    if (!item_.isSavedAsTemplate) {
        save_ = new PillButton(expanded_);
        save_->setText(text(services_.strings, QStringLiteral("Save as template"),
                            QStringLiteral("Sauvegarder comme template")));
        PillButton::Look saveLook =
            capsuleLook(QStringLiteral("wand.and.stars"), Fonts::instrumentSans(12, QFont::Medium),
                        Color::zeredTextPrimary(), Qt::transparent, {}, 6);
        saveLook.symbolSize = 11;
        saveLook.symbolWeight = Symbols::Weight::regular;
        save_->setLook(saveLook);
        connect(save_, &QAbstractButton::clicked, this, [this] {
            if (onSaveTemplate_)
                onSaveTemplate_();
        });
        actions->addWidget(save_);
    }
    actions->addStretch(1);
    column->addLayout(actions);
    reveal_->setShown(true);
    reveal_->refit();
}

void PromptHistoryListRow::clearExpanded()
{
    auto* column = static_cast<QVBoxLayout*>(expanded_->layout());
    while (QLayoutItem* old = column->takeAt(0)) {
        if (QWidget* w = old->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout* l = old->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                if (QWidget* w = inner->widget()) {
                    w->hide();
                    w->deleteLater();
                }
                delete inner;
            }
        }
        delete old;
    }
}

void PromptHistoryListRow::toggleExpanded()
{
    state_->isExpanded = !state_->isExpanded;
    Motion::withAnimation(kExpandSpring, [this] { rebuildExpanded(); });
}

void PromptHistoryListRow::copyPrompt()
{
    services_.clipboard.setText(item_.generatedPrompt.toString());
}

QPainterPath PromptHistoryListRow::shadowShape() const
{
    return Glass::roundedRect(QRectF(rect()), 18);
}

Shadow PromptHistoryListRow::castShadow() const
{
    return {Color::withOpacity(Qt::black, 0.03), 8, QPointF(0, 2)};
}

void PromptHistoryListRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = shadowShape();
    p.fillPath(shape, Qt::white);
    Glass::paintInnerBorder(p, shape, Color::zeredLightGray(), 1);
}

} // namespace zered
