#include "promptbar/InputCapsule.h"

#include "design/Accessibility.h"
#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/PlainTextAccessible.h"
#include "design/Symbols.h"
#include "design/Transition.h"
#include "design/ZeredStrings.h"
#include "model/UnicodeText.h"
#include "promptbar/BarColors.h"
#include "promptbar/DesktopViewModel.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace zered {

// --- PromptInput ------------------------------------------------------------------------------

namespace PromptInput {

std::optional<QString> menuQuery(const QString& text, QChar trigger)
{
    const qsizetype at = text.lastIndexOf(trigger);
    if (at < 0)
        return std::nullopt;
    const QString query = text.mid(at + 1);
    // Only a space closes the menu; a tab or a line break stays part of the query.
    if (query.contains(QLatin1Char(' ')))
        return std::nullopt;
    return query;
}

int estimatedLineCount(const QString& text)
{
    const int perLine = std::max(1, int(textWidth / pointsPerCharacter));
    int total = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const int characters = int(unicode::characterCount(line));
        total += std::max(1, (characters + perLine - 1) / perLine);
    }
    return total;
}

std::optional<VaultDocument> templateForShortcut(const QString& text,
                                                 const QList<VaultDocument>& items)
{
    if (!text.endsWith(QLatin1Char(' ')))
        return std::nullopt;
    // Words at spaces and tabs, empty ones included: the last word is the empty one after the
    // final space, so the typed word is the one before it.
    QStringList words;
    QString current;
    for (QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            words.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    words.append(current);
    if (words.size() < 2)
        return std::nullopt;
    const QString& word = words.at(words.size() - 2);
    if (!word.startsWith(QLatin1Char('#')))
        return std::nullopt;
    const QString wanted = word.mid(1).toLower().replace(QLatin1Char('_'), QLatin1Char(' '));
    for (const VaultDocument& d : items)
        if (d.category.toRaw() == QLatin1String("template") && d.title.toLower() == wanted)
            return d;
    return std::nullopt;
}

} // namespace PromptInput

// --- PromptTextEdit ---------------------------------------------------------------------------

namespace {
// Where the text starts inside the input. The placeholder is drawn at the text's own origin, so
// these put the typed text, the caret and the placeholder at the placeholder's place: 4 points
// in for the one-line field, 5 in and 7 down for the tall editor. The one-line field keeps 3
// above and below so its line sits in the middle of the capsule.
constexpr QMargins kFieldInsets(4, 3, 0, 3);
constexpr QMargins kEditorInsets(5, 7, 0, 0);
constexpr qreal kClipSymbolSize = 14;

const Shadow& capsuleShadow()
{
    static const Shadow s{QColor(0, 0, 0, int(0.35 * 255)), 24, QPointF(0, 10)};
    return s;
}
} // namespace

PromptTextEdit::PromptTextEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    PlainTextAccessible::install();
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFont(Fonts::instrumentSans(15, QFont::Normal));
    // Tab goes on to the capsule's buttons and the bar's; a tab character is no prompt.
    setTabChangesFocus(true);
    // The insets do the document's job: unlike its margin they differ per side, and the first
    // line of a scrolled editor stays where the first line sits.
    document()->setDocumentMargin(0);
    setViewportMargins(kFieldInsets);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setBackgroundVisible(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Qt::white);
    pal.setColor(QPalette::PlaceholderText, BarColors::white85());
    setPalette(pal);
    setFixedWidth(PromptInput::textWidth - 10);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The layout knows the wrapped line count only once it has laid the text out.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] {
                if (!tall_)
                    setFixedHeight(sizeHint().height());
            });
    setFixedHeight(sizeHint().height());
}

void PromptTextEdit::setTall(bool tall)
{
    tall_ = tall;
    setViewportMargins(tall ? kEditorInsets : kFieldInsets);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(sizeHint().height());
    ensureCursorVisible();
}

int PromptTextEdit::visualLineCount() const
{
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    return std::max(1, lines);
}

int PromptTextEdit::linesHeight(int lines) const
{
    const QMargins insets = tall_ ? kEditorInsets : kFieldInsets;
    return lines * QFontMetrics(font()).lineSpacing() + insets.top() + insets.bottom();
}

QSize PromptTextEdit::sizeHint() const
{
    if (tall_)
        return {width(), std::clamp(heightLimit_, leastHeight(), naturalHeight())};
    return {width(), linesHeight(std::clamp(visualLineCount(), 1, 3))};
}

int PromptTextEdit::naturalHeight() const
{
    return tall_ ? PromptInput::tallEditorHeight : sizeHint().height();
}

int PromptTextEdit::leastHeight() const
{
    return tall_ ? std::min(PromptInput::tallEditorHeight, linesHeight(3)) : naturalHeight();
}

void PromptTextEdit::setHeightLimit(int height)
{
    if (height == heightLimit_)
        return;
    heightLimit_ = height;
    if (tall_) {
        setFixedHeight(sizeHint().height());
        ensureCursorVisible();
    }
}

void PromptTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (event->modifiers() & Qt::ShiftModifier) {
            insertPlainText(QStringLiteral("\n"));
        } else {
            // Ctrl, Alt or Meta with Return still send: only Shift breaks the line.
            Q_EMIT submitRequested();
        }
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// --- InputCapsule -----------------------------------------------------------------------------

InputCapsule::InputCapsule(DesktopViewModel& viewModel, QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel)
{
    setAttribute(Qt::WA_TranslucentBackground);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 13, 0, 13);
    row_->setSpacing(0);
    setFixedWidth(PromptInput::capsuleWidth);

    // Paperclip column.
    attachColumn_ = new QWidget(this);
    attachColumn_->setFixedWidth(PromptInput::clipWidth);
    auto* attachLayout = new QVBoxLayout(attachColumn_);
    attachLayout->setContentsMargins(0, 0, 0, 0);
    attach_ = new PaintedButton(attachColumn_);
    attach_->setObjectName(QStringLiteral("attachButton"));
    attach_->setFixedHint(QSize(PromptInput::clipWidth, 28));
    attach_->setPainter([this](QPainter& p, const QRectF& r, bool, bool) {
        const bool hasImage = viewModel_.attachedImage().has_value();
        const bool lit = attachMenuOpen_ || hasImage;
        if (lit)
            p.fillPath(Glass::capsule(QRectF(r.center().x() - 14, r.center().y() - 14, 28, 28)),
                       Color::withOpacity(Color::zeredPink(), 0.15));
        const QString symbol =
            hasImage ? QStringLiteral("paperclip.badge.ellipsis") : QStringLiteral("paperclip");
        const qreal box = Symbols::boxSize(kClipSymbolSize);
        p.drawPixmap(QPointF(r.center().x() - box / 2, r.center().y() - box / 2),
                     Symbols::glyph(symbol, lit ? Color::zeredPink() : BarColors::white85(),
                                    kClipSymbolSize, Symbols::Weight::medium,
                                    attach_->devicePixelRatioF()));
    });
    attach_->setFocusPolicy(Qt::TabFocus);
    ControlFeedback::setFocusRadius(attach_, -1);
    attachLayout->addWidget(attach_);
    row_->addWidget(attachColumn_);

    // Text input.
    auto* inputHolder = new QWidget(this);
    auto* inputLayout = new QHBoxLayout(inputHolder);
    inputLayout->setContentsMargins(6, 0, 4, 0);
    input_ = new PromptTextEdit(inputHolder);
    inputLayout->addWidget(input_);
    // The capsule is the field: the ring goes around it, not around the bare text.
    ControlFeedback::setFocusFrame(input_, this);
    row_->addWidget(inputHolder);

    // Expand and send.
    auto* right = new QWidget(this);
    right->setFixedWidth(PromptInput::rightWidth);
    rightColumn_ = new QVBoxLayout(right);
    rightColumn_->setContentsMargins(0, 0, 0, 0);
    rightColumn_->setSpacing(6);
    expand_ = new PaintedButton(right);
    expand_->setObjectName(QStringLiteral("expandButton"));
    expand_->setFixedHint(QSize(28, 28));
    expand_->setPainter([this](QPainter& p, const QRectF& r, bool, bool) {
        const QPainterPath shape = Glass::roundedRect(r, 8);
        const QColor pink = Color::zeredPink();
        p.fillPath(shape, expanded_ ? Color::withOpacity(pink, 0.14) : BarColors::white06());
        Glass::paintInnerBorder(p, shape,
                                expanded_ ? Color::withOpacity(pink, 0.3) : BarColors::white18());
        const QString symbol = expanded_ ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                                         : QStringLiteral("arrow.up.left.and.arrow.down.right");
        const qreal box = Symbols::boxSize(10);
        p.drawPixmap(QPointF(r.center().x() - box / 2, r.center().y() - box / 2),
                     Symbols::glyph(symbol, expanded_ ? pink : BarColors::white85(), 10,
                                    Symbols::Weight::semibold, expand_->devicePixelRatioF()));
    });
    expand_->setFocusPolicy(Qt::TabFocus);
    rightColumn_->addWidget(expand_, 0, Qt::AlignHCenter);
    send_ = new PaintedButton(right);
    send_->setObjectName(QStringLiteral("sendButton"));
    send_->setFixedHint(QSize(28, 28));
    send_->setPainter([this](QPainter& p, const QRectF& r, bool, bool pressed) {
        const QPainterPath circle = Glass::capsule(r);
        p.fillPath(circle, LinearGradient::zeredBrand().toGradient(r));
        if (pressed)
            p.fillPath(circle, QColor(0, 0, 0, 30));
        const qreal box = Symbols::boxSize(11);
        p.drawPixmap(QPointF(r.center().x() - box / 2, r.center().y() - box / 2),
                     Symbols::glyph(QStringLiteral("arrow.up"), Qt::white, 11,
                                    Symbols::Weight::bold, send_->devicePixelRatioF()));
    });
    send_->setFocusPolicy(Qt::TabFocus);
    ControlFeedback::setFocusRadius(send_, -1);
    rightColumn_->addWidget(send_, 0, Qt::AlignHCenter);
    row_->addWidget(right);

    connect(input_, &PromptTextEdit::submitRequested, this, &InputCapsule::sendRequested);
    connect(send_, &PaintedButton::clicked, this, &InputCapsule::sendRequested);
    connect(expand_, &PaintedButton::clicked, this, &InputCapsule::expandClicked);
    connect(attach_, &PaintedButton::clicked, this, &InputCapsule::attachClicked);
    connect(input_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = input_->toPlainText();
        if (text != viewModel_.inputText()) {
            editing_ = true;
            viewModel_.setInputText(text);
            editing_ = false;
        }
    });
    connect(&viewModel_, &DesktopViewModel::inputTextChanged, this, &InputCapsule::syncFromModel);
    connect(&viewModel_, &DesktopViewModel::attachedImageChanged, attach_,
            qOverload<>(&QWidget::update));

    connect(&ZeredStrings::shared(), &ZeredStrings::languageChanged, this,
            &InputCapsule::applyLanguage);

    applyLanguage();
    syncFromModel();
    refresh();
}

void InputCapsule::setWidthLimit(int width)
{
    const int capsule =
        std::clamp(width, PromptInput::minimumCapsuleWidth, PromptInput::capsuleWidth);
    if (capsule == this->width() && capsule == minimumWidth())
        return;
    setFixedWidth(capsule);
    input_->setFixedWidth(capsule - PromptInput::clipWidth - PromptInput::rightWidth - 10);
    // The text wraps anew at its new width; the collapsed field's height follows its lines.
    input_->updateGeometry();
}

void InputCapsule::applyLanguage()
{
    const bool fr = ZeredStrings::shared().isFrench();
    const QString help =
        fr ? QStringLiteral("Ajouter un screenshot") : QStringLiteral("Add a screenshot");
    attach_->setToolTip(help);
    attach_->setAccessibleName(help);
    input_->setPlaceholderText(fr ? QStringLiteral("Demande \u00e0 Zered\u2026")
                                  : QStringLiteral("Ask Zered\u2026"));
    input_->setAccessibleName(input_->placeholderText());
    send_->setAccessibleName(fr ? QStringLiteral("Envoyer") : QStringLiteral("Send"));
    refresh();
}

void InputCapsule::forgetEditHistory()
{
    input_->document()->clearUndoRedoStacks();
}

void InputCapsule::syncFromModel()
{
    // A rewrite made while the editor is still handling a key (the template shortcut) lands
    // once the key is done, not under the editor's feet.
    if (editing_) {
        QTimer::singleShot(0, this, &InputCapsule::syncFromModel);
        refresh();
        return;
    }
    const QString& text = viewModel_.inputText();
    if (input_->toPlainText() != text) {
        input_->setPlainText(text);
        input_->moveCursor(QTextCursor::End);
    }
    refresh();
}

void InputCapsule::refresh()
{
    // Any character shows the send button, spaces included.
    const auto sendStyle = TransitionStyle::scaleAndFade(0.5);
    Transition::setShown(send_, !viewModel_.inputText().isEmpty(), sendStyle, sendStyle);
    const bool fr = ZeredStrings::shared().isFrench();
    expand_->setAccessibleName(expanded_
                                   ? (fr ? QStringLiteral("Réduire") : QStringLiteral("Collapse"))
                                   : (fr ? QStringLiteral("Agrandir") : QStringLiteral("Expand")));
    Accessibility::setExpanded(expand_, expanded_);
    row_->setAlignment(attachColumn_, expanded_ ? Qt::AlignTop : Qt::AlignVCenter);
    row_->setAlignment(rightColumn_->parentWidget(), expanded_ ? Qt::AlignTop : Qt::AlignVCenter);
    row_->setAlignment(input_->parentWidget(), expanded_ ? Qt::AlignTop : Qt::AlignVCenter);
    // Expanded, the paperclip comes down to the first line: the symbol's own square starts 14
    // below the column's top. The button is the lit disc's height, centred on the symbol, so the
    // symbol stays put when the disc comes and goes.
    const int clipLift = (attach_->sizeHint().height() - Symbols::boxSize(kClipSymbolSize)) / 2;
    attachColumn_->layout()->setContentsMargins(0, expanded_ ? 14 - clipLift : 0, 0, 0);
    rightColumn_->setContentsMargins(0, expanded_ ? 12 : 0, 0, 0);
    expand_->update();
    attach_->update();
    update();
}

void InputCapsule::setExpanded(bool expanded)
{
    if (expanded_ == expanded)
        return;
    expanded_ = expanded;
    input_->setTall(expanded);
    refresh();
}

void InputCapsule::setAttachMenuOpen(bool open)
{
    attachMenuOpen_ = open;
    attach_->update();
}

void InputCapsule::focusInput()
{
    input_->setFocus(Qt::OtherFocusReason);
    input_->moveCursor(QTextCursor::End);
}

QPainterPath InputCapsule::shadowShape() const
{
    return Glass::roundedRect(QRectF(rect()), 20);
}

Shadow InputCapsule::castShadow() const
{
    return capsuleShadow();
}

void InputCapsule::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Glass::paint(p, shadowShape(), Color::zeredSmoke(),
                 expanded_ ? Color::withOpacity(Color::zeredPink(), 0.35) : Color::white(0.1));
}

} // namespace zered
