#include "dashboard/AddTemplateView.h"

#include "design/Accessibility.h"

#include "backend/VaultService.h"
#include "conversation/ChatViewModel.h"
#include "dashboard/DashboardParts.h"
#include "dashboard/TemplatesViewMemory.h"
#include "design/Accessibility.h"
#include "design/ActivityIndicator.h"
#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/Divider.h"
#include "design/FlowLayout.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Labels.h"
#include "design/Motion.h"
#include "design/PillButton.h"
#include "design/PlainTextAccessible.h"
#include "design/RoundedBox.h"
#include "design/ScrollStyle.h"
#include "design/Shadow.h"
#include "design/SheetHeader.h"
#include "design/SpringReveal.h"
#include "design/Transition.h"
#include "model/Error.h"
#include "platform/Log.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace zered {

using namespace DashboardParts;

namespace {

// A tag added comes in with this spring; one removed goes at once.
constexpr Spring kTagSpring{0.3, 0.825};

const QColor& accent()
{
    return Color::zeredTextPrimary();
}

const QColor& errorColor()
{
    static const QColor c(0xEB, 0x5E, 0x5E);
    return c;
}

// A field without a frame of its own: the box around it draws the capsule.
QLineEdit* bareField(const QString& placeholder, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setFrame(false);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                             .arg(Color::charcoal().name()));
    field->setFont(Fonts::instrumentSans(14, QFont::Medium));
    return field;
}

RoundedBox* fieldBox(QWidget* field, const QColor& fill, QMargins padding, qreal radius,
                     QWidget* parent)
{
    auto* box = new RoundedBox(parent);
    box->setFill(fill);
    box->setCornerRadius(radius);
    box->setBorder(Color::zeredLightGray(), 0.5);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(padding);
    layout->addWidget(field);
    return box;
}

// One line that ends in an ellipsis when the footer is too narrow for it.
class EllipsisLine : public QLabel
{
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

// Save: a capsule with the brand gradient when title and text are there, flat grey otherwise;
// a spinner and "Saving..." while the owner stores the document.
class SaveButton : public QAbstractButton, public ShadowCaster
{
public:
    explicit SaveButton(QWidget* parent)
        : QAbstractButton(parent)
        , spinner_(new ActivityIndicator(13, this))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        spinner_->setColor(Qt::white);
        spinner_->resize(spinner_->sizeHint());
        spinner_->hide();
        refresh();
    }
    void setReady(bool ready)
    {
        ready_ = ready;
        update();
        repaintShadow(this);
    }
    void setSaving(bool saving)
    {
        saving_ = saving;
        refresh();
    }
    bool isSaving() const { return saving_; }
    ActivityIndicator* spinner() const { return spinner_; }
    QSize sizeHint() const override
    {
        const QFontMetricsF fm(Fonts::display(14, QFont::Bold));
        // As wide as the wider of its two texts, so that it keeps its size while saving.
        const qreal textWidth = std::max(fm.horizontalAdvance(QStringLiteral("Save Template →")),
                                         fm.horizontalAdvance(QStringLiteral("Saving...")));
        return QSize(int(std::ceil(24 + Symbols::boxSize(13) + 6 + textWidth + 24)),
                     int(std::ceil(12 + std::max<qreal>(fm.height(), Symbols::boxSize(13)) + 12)));
    }
    QPainterPath shadowShape() const override { return Glass::capsule(QRectF(rect())); }
    Shadow castShadow() const override
    {
        if (!ready_)
            return {};
        return {Color::withOpacity(accent(), 0.2), 12, QPointF(0, 4)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = shadowShape();
        if (ready_) {
            QLinearGradient gradient(rect().topLeft(), rect().topRight());
            gradient.setColorAt(0, accent());
            gradient.setColorAt(1, Color::zeredAccentPink());
            p.fillPath(shape, gradient);
        } else {
            p.fillPath(shape, Color::zeredGray());
        }
        const QFont font = Fonts::display(14, QFont::Bold);
        const QFontMetricsF fm(font);
        const qreal mark = Symbols::boxSize(13);
        const QString label =
            saving_ ? QStringLiteral("Saving...") : QStringLiteral("Save Template →");
        const qreal total = mark + 6 + fm.horizontalAdvance(label);
        const qreal x = (width() - total) / 2;
        if (!saving_)
            p.drawPixmap(QPointF(x, (height() - mark) / 2),
                         Symbols::glyph(QStringLiteral("wand.and.stars"), Qt::white, 13,
                                        Symbols::Weight::bold, devicePixelRatioF()));
        spinner_->move(int(x + (mark - spinner_->width()) / 2),
                       (height() - spinner_->height()) / 2);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(x + mark + 6, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                   label);
    }

private:
    void refresh()
    {
        spinner_->setVisible(saving_);
        setText(saving_ ? QStringLiteral("Saving...") : QStringLiteral("Save Template →"));
        setAccessibleName(text());
        update();
    }

    ActivityIndicator* spinner_;
    bool ready_ = false;
    bool saving_ = false;
};

} // namespace

AddTemplateView::AddTemplateView(QUuid userId, SaveAction onSave, std::function<void()> onDismiss,
                                 QWidget* host)
    : ModalLayer(host)
    , userId_(userId)
    , onSave_(std::move(onSave))
    , onDismiss_(std::move(onDismiss))
{
    setObjectName(QStringLiteral("addTemplateView"));
    setAccessibleName(QStringLiteral("New template"));
    setBackdropColor(Color::withOpacity(Qt::black, 0.3));
    setCardSize(QSizeF(480, 640));
    setCardStyle(Qt::white, 24, Color::zeredLightGray(), 1,
                 Shadow{Color::withOpacity(Qt::black, 0.12), 24, QPointF(0, 8)});
    connect(this, &ModalLayer::dismissRequested, this, &AddTemplateView::requestDismiss);

    auto* column = new QVBoxLayout(card());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header =
        new SheetHeader(QStringLiteral("NEW TEMPLATE"),
                        QStringLiteral("Create a reusable AI prompt"), SheetHeader::Look{}, card());
    close_ = header->closeButton();
    connect(close_, &QAbstractButton::clicked, this, [this] {
        if (onDismiss_)
            onDismiss_();
    });
    column->addWidget(header);
    column->addWidget(new Divider(card(), Color::zeredLightGray()));

    // Form.
    auto* scroll = new QScrollArea(card());
    scroll->setWidgetResizable(true);
    auto* form = new QWidget;
    auto* fields = new QVBoxLayout(form);
    fields->setContentsMargins(24, 20, 24, 30);
    fields->setSpacing(20);

    titleField_ = bareField(QStringLiteral("Name your prompt (e.g. Code Reviewer)"), form);
    titleBox_ = fieldBox(titleField_, Qt::white, QMargins(20, 12, 20, 12), -1, form);
    fields->addWidget(section(QStringLiteral("TITLE"), titleBox_));

    auto* tagsBody = new QWidget(form);
    auto* tagsColumn = new QVBoxLayout(tagsBody);
    tagsColumn->setContentsMargins(0, 0, 0, 0);
    // The chips carry the gap above them, so without tags the section ends at its field.
    tagsColumn->setSpacing(0);
    tagField_ = bareField(QStringLiteral("Type /tag and press space"), tagsBody);
    tagBox_ = fieldBox(tagField_, Qt::white, QMargins(20, 12, 20, 12), -1, tagsBody);
    tagsColumn->addWidget(tagBox_);
    chips_ = new QWidget;
    chipFlow_ = new FlowLayout(8, chips_);
    chipsReveal_ = new SpringReveal(chips_, 12, false, tagsBody);
    // Chips made while the sheet is up come right after the field that makes them.
    ControlFeedback::keepTabOrder(chips_, tagBox_);
    tagsColumn->addWidget(chipsReveal_);
    fields->addWidget(section(QStringLiteral("TAGS"), tagsBody));

    PlainTextAccessible::install();
    contentEditor_ = new QPlainTextEdit(form);
    contentEditor_->setFrameShape(QFrame::NoFrame);
    contentEditor_->setAccessibleName(QStringLiteral("Prompt text"));
    // A prompt has no use for tab characters: Tab leaves the editor, or the keyboard is stuck in
    // it.
    contentEditor_->setTabChangesFocus(true);
    contentEditor_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }")
            .arg(Color::charcoal().name()));
    contentEditor_->viewport()->setAutoFillBackground(false);
    contentEditor_->document()->setDocumentMargin(0);
    contentEditor_->setFont(Fonts::instrumentSans(14, QFont::Medium));
    contentEditor_->setMinimumHeight(180 - 32);
    ScrollStyle::thinIndicators(contentEditor_);
    auto* contentBox = fieldBox(contentEditor_, Qt::white, QMargins(20, 16, 20, 16), 24, form);
    contentBox->setBorder(Color::zeredLightGray(), 0.5);
    contentPlaceholder_ = Labels::text(QStringLiteral("Paste the exact prompt text here..."),
                                       Fonts::display(14, QFont::Bold), Color::zeredGray(),
                                       contentBox, Labels::Clicks::PassThrough);
    // It lies over the editor outside any layout: sized to its text here, or it keeps a fresh
    // label's width and cuts the sentence.
    contentPlaceholder_->adjustSize();
    contentPlaceholder_->move(18, 22 - 6);
    fields->addWidget(section(QStringLiteral("PROMPT TEXT"), contentBox));

    noteField_ = bareField(QStringLiteral("When should you use this?"), form);
    auto* noteBox = fieldBox(noteField_, Color::paleGray(), QMargins(20, 12, 20, 12), -1, form);
    fields->addWidget(section(QStringLiteral("USAGE NOTE"), noteBox));
    fields->addStretch(1);

    scroll->setWidget(form);
    ScrollStyle::makeQuiet(scroll);
    column->addWidget(scroll, 1);
    column->addWidget(new Divider(card(), Color::zeredLightGray()));
    column->addSpacing(4);

    // Footer.
    auto* footer = new ShadowCanvas(card());
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(24, 24, 24, 24);
    footerColumn->setSpacing(12);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    error_ = new EllipsisLine(footer);
    error_->setFont(Fonts::instrumentSans(12, QFont::Medium));
    QPalette errorPalette = error_->palette();
    errorPalette.setColor(QPalette::WindowText, errorColor());
    error_->setPalette(errorPalette);
    error_->setObjectName(QStringLiteral("saveError"));
    Accessibility::setOutcomeLine(error_);
    // A line of its own over the buttons, as wide as the footer: the reason must be readable.
    error_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    error_->hide();
    footerColumn->addWidget(error_);
    footerColumn->addLayout(buttons);
    buttons->addStretch(1);
    cancel_ = new PillButton(footer);
    cancel_->setText(QStringLiteral("Cancel"));
    cancel_->setLook(capsuleLook(QString(), Fonts::display(13, QFont::Bold),
                                 Color::zeredTextSecondary(), Color::systemGray6(),
                                 QMargins(20, 10, 20, 10)));
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        if (onDismiss_)
            onDismiss_();
    });
    buttons->addWidget(cancel_);

    auto* save = new SaveButton(footer);
    save_ = save;
    connect(save_, &QAbstractButton::clicked, this, &AddTemplateView::saveTemplate);
    buttons->addWidget(save_);
    column->addWidget(footer);

    connect(titleField_, &QLineEdit::textChanged, this, [this] {
        refreshFields();
        refreshSaveButton();
    });
    connect(tagField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.endsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(',')))
            commitTagInput();
        refreshFields();
    });
    connect(tagField_, &QLineEdit::returnPressed, this, &AddTemplateView::commitTagInput);
    connect(contentEditor_, &QPlainTextEdit::textChanged, this, [this] {
        contentPlaceholder_->setVisible(contentEditor_->toPlainText().isEmpty());
        refreshSaveButton();
    });
    refreshFields();
    refreshSaveButton();
    titleField_->setFocus();
}

QWidget* AddTemplateView::section(const QString& caption, QWidget* body)
{
    auto* box = new QWidget(body->parentWidget());
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(Labels::text(caption, Fonts::display(10, QFont::Bold, 1.5),
                                   Color::zeredGray(), box, Labels::Clicks::PassThrough));
    body->setParent(box);
    column->addWidget(body);
    return box;
}

QString AddTemplateView::title() const
{
    return titleField_->text();
}

QString AddTemplateView::content() const
{
    return contentEditor_->toPlainText();
}

QString AddTemplateView::note() const
{
    return noteField_->text();
}

QString AddTemplateView::tagInput() const
{
    return tagField_->text();
}

bool AddTemplateView::isReady() const
{
    return !title().isEmpty() && !content().isEmpty();
}

QString AddTemplateView::errorText() const
{
    return error_->isHidden() ? QString() : error_->text();
}

QList<QWidget*> AddTemplateView::tagChips() const
{
    return chips_->findChildren<QWidget*>(QStringLiteral("tagChip"), Qt::FindDirectChildrenOnly);
}

void AddTemplateView::commitTagInput()
{
    QString tag = tagField_->text();
    const auto trimmed = [](QChar c) { return c.isSpace() || c == QLatin1Char(','); };
    qsizetype start = 0;
    qsizetype end = tag.size();
    while (start < end && trimmed(tag[start]))
        ++start;
    while (end > start && trimmed(tag[end - 1]))
        --end;
    tag = tag.mid(start, end - start);
    if (tag.startsWith(QLatin1Char('/')))
        tag.remove(0, 1);
    if (!tag.isEmpty() && !tags_.contains(tag)) {
        tags_.append(tag);
        Motion::withAnimation(kTagSpring, [this] { rebuildChips(); });
    }
    // Emptying the field from inside its own change signal: later in the same event.
    QSignalBlocker block(tagField_);
    tagField_->clear();
    refreshFields();
}

void AddTemplateView::removeTag(const QString& tag)
{
    tags_.removeAll(tag);
    rebuildChips();
}

void AddTemplateView::rebuildChips()
{
    // The chips of tags still there stay as they are. A chip's own button may be the caller:
    // chips of removed tags go once the event loop runs.
    QStringList kept;
    for (QWidget* chip : tagChips()) {
        const QString tag = chip->property("tag").toString();
        if (tags_.contains(tag) && !kept.contains(tag)) {
            kept.append(tag);
            continue;
        }
        chipFlow_->removeWidget(chip);
        chip->hide();
        chip->setObjectName(QString());
        chip->deleteLater();
    }
    // A first chip comes in with the row that holds it; later ones fade in on their own.
    const bool rowShown = chipsReveal_->isShown();
    for (const QString& tag : tags_) {
        if (kept.contains(tag))
            continue;
        auto* chip = new RoundedBox(chips_);
        chip->setObjectName(QStringLiteral("tagChip"));
        chip->setProperty("tag", tag);
        chip->setAccessibleName(QLatin1Char('/') + tag);
        chip->setFill(Color::withOpacity(accent(), 0.1));
        chip->setCornerRadius(-1);
        chip->setBorder(Color::withOpacity(accent(), 0.2), 1);
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(6);
        QFont rounded = Fonts::system(11, QFont::Bold);
        row->addWidget(Labels::text(QLatin1Char('/') + tag, rounded, accent(), chip,
                                    Labels::Clicks::PassThrough));
        auto* remove = new PillButton(chip);
        PillButton::Look look;
        look.symbol = QStringLiteral("xmark");
        look.symbolSize = 9;
        look.symbolWeight = Symbols::Weight::bold;
        look.symbolColor = accent();
        look.padding = {};
        look.fill = Qt::transparent;
        remove->setLook(look);
        remove->setAccessibleName(QStringLiteral("Remove ") + tag);
        connect(remove, &QAbstractButton::clicked, this, [this, tag] { removeTag(tag); });
        row->addWidget(remove);
        chip->hide();
        chipFlow_->addWidget(chip);
        Transition::show(chip, TransitionStyle::fadeOnly(),
                         rowShown ? Motion::currentAnimation() : std::nullopt);
    }
    // The row grows to a new line, or closes, with the tag's spring or at once.
    chipsReveal_->setShown(!tags_.isEmpty());
    chipsReveal_->refit();
}

void AddTemplateView::refreshFields()
{
    // The placeholder shows in the bold face; typed text in the regular one.
    titleField_->setFont(title().isEmpty() ? Fonts::display(14, QFont::Bold)
                                           : Fonts::instrumentSans(14, QFont::Medium));
    titleBox_->setBorder(
        title().isEmpty() ? Color::zeredLightGray() : Color::withOpacity(accent(), 0.3), 0.5);
    tagBox_->setBorder(
        tagInput().isEmpty() ? Color::zeredLightGray() : Color::withOpacity(accent(), 0.3), 0.5);
}

void AddTemplateView::refreshSaveButton()
{
    auto* save = static_cast<SaveButton*>(save_);
    save->setReady(isReady());
    save->setSaving(isSaving_);
    save_->setEnabled(isReady() && !isSaving_);
}

void AddTemplateView::requestDismiss()
{
    // While the owner stores the document the backdrop does nothing.
    if (isSaving_ || !onDismiss_)
        return;
    onDismiss_();
}

void AddTemplateView::saveTemplate()
{
    if (isSaving_ || !isReady())
        return;
    isSaving_ = true;
    error_->hide();
    refreshSaveButton();

    VaultDocument document;
    document.id = documentId_;
    document.userId = userId_;
    document.title = title();
    document.contentText = content();
    document.mimeType = QStringLiteral("text/plain");
    document.category = VaultCategory::Template;
    document.tags = tags_;
    document.source = note().isEmpty() ? QStringLiteral("manual") : note();
    document.createdAt = QDateTime::currentDateTimeUtc();
    document.updatedAt = QDateTime::currentDateTimeUtc();
    if (onSave_)
        onSave_(document);
}

void AddTemplateView::saveFailed(const QString& description, bool unconfirmed)
{
    isSaving_ = false;
    const QString message = (unconfirmed ? QStringLiteral("Not confirmed: ")
                                         : QStringLiteral("Failed to save template: ")) +
                            description;
    error_->setText(message);
    error_->setToolTip(message);
    Accessibility::setOutcomeText(error_, message);
    error_->show();
    refreshSaveButton();
}

void AddTemplateView::fill(const VaultDocument& document)
{
    documentId_ = document.id.isNull() ? QUuid::createUuid() : document.id;
    titleField_->setText(document.title);
    contentEditor_->setPlainText(document.contentText ? document.contentText->toString()
                                                      : QString());
    // The usage note is stored as the source; without one the source says "manual".
    const QString source = document.source.value_or(QString());
    noteField_->setText(source == QLatin1String("manual") ? QString() : source);
    tags_ = document.tags;
    rebuildChips();
    refreshFields();
    refreshSaveButton();
}

namespace {
// Not cancelled, not replaced: the owner hides a sheet the moment it lets it go.
bool isUp(const QPointer<AddTemplateView>& sheet)
{
    return sheet && !sheet->isHidden();
}
} // namespace

QCoro::Task<void> storeNewTemplate(VaultDocument document, VaultService& vault,
                                   ChatViewModel& chatViewModel, QPointer<AddTemplateView> sheet)
{
    const QPointer<ChatViewModel> model(&chatViewModel);
    // The sheet closes when the row is in, not after the tree-index call that follows it.
    std::function<void()> inserted = [model, sheet] {
        if (!model)
            return;
        if (isUp(sheet))
            model->setIsShowingAddVaultItem(false);
        model->fetchVaultDocumentsForMentions();
    };
    const VaultDocument typed = document;
    // Built before it is awaited: a temporary argument must not live across the suspension.
    QCoro::Task<void> insert = vault.addDocument(std::move(document), std::move(inserted));
    std::optional<Error> failure;
    try {
        co_await std::move(insert);
    } catch (const Error& error) {
        failure = error;
    }
    if (!failure)
        co_return;
    zlog(QStringLiteral("[AddTemplateView] Template save failed: ") + failure->description());
    const bool unconfirmed = failure->code() == VaultService::unconfirmedCode;
    if (isUp(sheet)) {
        sheet->saveFailed(failure->description(), unconfirmed);
        co_return;
    }
    // Nobody saw it fail: the Templates tab tells it, and what was typed is kept to try again,
    // for the same user only.
    if (!model || model->userId() != typed.userId)
        co_return;
    TemplatesViewMemory::UnsavedTemplate unsaved;
    unsaved.document = typed;
    unsaved.reason = unconfirmed
                         ? failure->description()
                         : QStringLiteral("Failed to save template: ") + failure->description();
    unsaved.unconfirmed = unconfirmed;
    TemplatesViewMemory::of(*model).keepUnsaved(unsaved);
}

} // namespace zered
