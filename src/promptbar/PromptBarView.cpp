#include "promptbar/PromptBarView.h"

#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/Glass.h"
#include "design/GlassButton.h"
#include "design/Motion.h"
#include "design/PaintedButton.h"
#include "design/Shadow.h"
#include "design/ShadowHost.h"
#include "design/Symbols.h"
#include "design/Transition.h"
#include "design/Tween.h"
#include "design/ZeredStrings.h"
#include "promptbar/AttachmentMenu.h"
#include "promptbar/BarColors.h"
#include "promptbar/BarPills.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/InputCapsule.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/SelectedTagsRow.h"
#include "promptbar/SuggestionMenus.h"
#include "promptbar/WindowManager.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace zered {

namespace {

constexpr int kTooltipLift = 46;
constexpr qreal kDragMinimum = 10;

// The bar's springs.
constexpr Spring kModeSpring{0.32, 0.76};
constexpr Spring kActionSpring{0.3, 0.825};
constexpr Spring kResetSpring{0.4, 0.825};
constexpr Spring kTooltipSpring{0.2, 0.72};

const Shadow& listeningShadow()
{
    static const Shadow s{Color::withOpacity(Color::zeredPeach(), 0.12), 16, QPointF(0, 6)};
    return s;
}

// The listening row of voice mode: ink rounded rectangle with a faint peach edge and glow.
class ListeningRow final : public QWidget, public ShadowCaster
{
public:
    using QWidget::QWidget;
    QPainterPath shadowShape() const override { return Glass::roundedRect(QRectF(rect()), 20); }
    Shadow castShadow() const override { return listeningShadow(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QPainterPath shape = shadowShape();
        Glass::fillOutline(p, shape, Color::zeredInk());
        Glass::paintInnerBorder(p, shape, Color::withOpacity(Color::zeredPeach(), 0.28));
    }
};

// The small grip under the buttons that moves the panel.
class DragHandle final : public QWidget
{
public:
    explicit DragHandle(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(36, 7);
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QPainterPath shape = Glass::roundedRect(QRectF(0, 2, 36, 5), 3);
        Glass::fillOutline(p, shape, Qt::black);
        Glass::paintInnerBorder(p, shape, Color::white(0.32));
    }
};

bool isFrench()
{
    return ZeredStrings::shared().isFrench();
}

// The bar's pieces that show no text of their own are named in the reader's language.
void nameTextlessPieces(QWidget* bar, QWidget* handle, QWidget* stop, QWidget* waveform)
{
    const bool fr = isFrench();
    bar->setAccessibleName(fr ? QStringLiteral("Barre flottante") : QStringLiteral("Prompt bar"));
    handle->setAccessibleName(fr ? QStringLiteral("Déplacer") : QStringLiteral("Move"));
    stop->setAccessibleName(fr ? QStringLiteral("Arrêter") : QStringLiteral("Stop"));
    waveform->setAccessibleName(fr ? QStringLiteral("Niveau de la voix")
                                   : QStringLiteral("Voice level"));
}

} // namespace

PromptBarView::PromptBarView(DesktopViewModel& viewModel, QWidget* parent)
    : QWidget(parent)
    , viewModel_(viewModel)
{
    setObjectName(QStringLiteral("PromptBarView"));
    setAttribute(Qt::WA_TranslucentBackground);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 0, 10, 0);
    outer->setSpacing(8);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Mode area: the text column or the listening row.
    modeArea_ = new QWidget(this);
    modeLayout_ = new QVBoxLayout(modeArea_);
    modeLayout_->setContentsMargins(0, 0, 0, 0);
    modeLayout_->setSpacing(0);

    textColumn_ = new QWidget(modeArea_);
    textLayout_ = new QVBoxLayout(textColumn_);
    textLayout_->setContentsMargins(0, 0, 0, 0);
    textLayout_->setSpacing(8);
    capsule_ = new InputCapsule(viewModel_, textColumn_);
    // The capsule sits 4 points lower than the column's spacing alone would put it.
    textLayout_->addSpacing(4);
    textLayout_->addWidget(capsule_, 0, Qt::AlignHCenter);
    modeLayout_->addWidget(textColumn_, 0, Qt::AlignHCenter);

    listeningRow_ = new ListeningRow(modeArea_);
    listeningRow_->setObjectName(QStringLiteral("listeningRow"));
    auto* listening = new QHBoxLayout(listeningRow_);
    listening->setContentsMargins(16, 10, 16, 10);
    listening->setSpacing(14);
    auto* stop = new PaintedButton(listeningRow_);
    stop->setFixedHint(QSize(52, 52));
    stop->setObjectName(QStringLiteral("stopButton"));
    stop->setPainter([stop](QPainter& p, const QRectF& r, bool, bool) {
        const QColor peach = Color::zeredPeach();
        p.setPen(Qt::NoPen);
        p.setBrush(Color::withOpacity(peach, 0.18));
        p.drawEllipse(r);
        p.setBrush(peach);
        p.drawEllipse(QRectF(r.center().x() - 20, r.center().y() - 20, 40, 40));
        const qreal box = Symbols::boxSize(13);
        p.drawPixmap(QPointF(r.center().x() - box / 2, r.center().y() - box / 2),
                     Symbols::glyph(QStringLiteral("stop.fill"), Qt::white, 13,
                                    Symbols::Weight::bold, stop->devicePixelRatioF()));
    });
    stop->setFocusPolicy(Qt::TabFocus);
    ControlFeedback::setFocusRadius(stop, -1);
    stop_ = stop;
    listening->addWidget(stop);
    waveform_ = new WaveformPillView(listeningRow_);
    listening->addWidget(waveform_);
    modeLayout_->addWidget(listeningRow_, 0, Qt::AlignHCenter);
    outer->addWidget(modeArea_, 0, Qt::AlignHCenter);
    modeArea_->hide();
    textColumn_->hide();
    listeningRow_->hide();

    // Control row and handle.
    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 8);
    bottom->setSpacing(6);
    controlRow_ = new QWidget(this);
    controlRow_->setMinimumWidth(320);
    auto* buttons = new QHBoxLayout(controlRow_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    mic_ = new GlassButton(QStringLiteral("mic"), QSize(52, 52), controlRow_);
    keyboard_ = new GlassButton(QStringLiteral("keyboard"), QSize(86, 52), controlRow_);
    reset_ = new GlassButton(QStringLiteral("arrow.clockwise"), QSize(52, 52), controlRow_);
    reset_->setSymbolStyle(20, Qt::white);
    buttons->addStretch(1);
    buttons->addWidget(mic_);
    buttons->addWidget(keyboard_);
    buttons->addWidget(reset_);
    buttons->addStretch(1);
    bottom->addWidget(controlRow_, 0, Qt::AlignHCenter);
    handle_ = new DragHandle(this);
    handle_->installEventFilter(this);
    bottom->addWidget(handle_, 0, Qt::AlignHCenter);
    outer->addLayout(bottom);

    popover_ = new AttachmentPopover(this);
    popover_->hide();
    // Its rows come right after the paperclip, wherever the menu floats.
    ControlFeedback::keepTabOrder(popover_, capsule_->attachButton());

    resetSpin_ = new Tween(
        0, [this](qreal degrees) { reset_->setSymbolRotation(degrees); }, this);

    for (const auto& [keys, action] :
         {std::pair{startWritingKeys(), &PromptBarView::startWriting},
          std::pair{startSpeakingKeys(), &PromptBarView::startSpeaking}}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    }
    connect(mic_, &GlassButton::clicked, this, &PromptBarView::toggleVoiceMode);
    connect(keyboard_, &GlassButton::clicked, this, &PromptBarView::switchToTextMode);
    connect(reset_, &GlassButton::clicked, this, &PromptBarView::resetAction);
    connect(stop, &PaintedButton::clicked, this, &PromptBarView::stopVoiceMode);
    connect(mic_, &GlassButton::hovered, this,
            [this](bool in) { pointerCrossed(FloatingBtnID::mic, in); });
    connect(keyboard_, &GlassButton::hovered, this,
            [this](bool in) { pointerCrossed(FloatingBtnID::keyboard, in); });
    connect(reset_, &GlassButton::hovered, this,
            [this](bool in) { pointerCrossed(FloatingBtnID::reset, in); });
    // The tooltip follows the row wherever a new layout puts it.
    controlRow_->installEventFilter(this);

    capsule_->input()->installEventFilter(this);
    connect(capsule_, &InputCapsule::sendRequested, this, &PromptBarView::sendAction);
    connect(capsule_, &InputCapsule::expandClicked, this, &PromptBarView::toggleExpanded);
    connect(capsule_, &InputCapsule::attachClicked, this, &PromptBarView::toggleAttachMenu);
    connect(popover_, &AttachmentPopover::screenshotChosen, this,
            [this] { pickAttachment(&DesktopViewModel::captureScreenshot); });
    connect(popover_, &AttachmentPopover::finderChosen, this,
            [this] { pickAttachment(&DesktopViewModel::pickImage); });
    connect(popover_, &AttachmentPopover::dismissed, this, [this] { setAttachMenu(false); });

    connect(&viewModel_, &DesktopViewModel::inputTextChanged, this,
            [this] { handleInputChange(viewModel_.inputText()); });
    connect(&viewModel_, &DesktopViewModel::selectedDocumentsChanged, this,
            &PromptBarView::updateTextColumn);
    connect(&viewModel_, &DesktopViewModel::attachedImageChanged, this,
            &PromptBarView::updateTextColumn);
    connect(&viewModel_, &DesktopViewModel::promptFailureChanged, this,
            &PromptBarView::reopenAfterFailure);
    connect(&viewModel_, &DesktopViewModel::signedInUserChanged, this,
            &PromptBarView::foldForNewUser);

    // Names and the tooltip follow the language setting.
    nameTextlessPieces(this, handle_, stop_, waveform_);
    connect(&ZeredStrings::shared(), &ZeredStrings::languageChanged, this, [this] {
        nameTextlessPieces(this, handle_, stop_, waveform_);
        updateButtons();
        if (tooltipShown_)
            updateTooltip();
    });

    updateButtons();
    updateTextColumn();
    setUiState(FloatingUIState::idle);
    orderTabs();
}

KeyablePanel* PromptBarView::floatingPanel() const
{
    KeyablePanel* panel = WindowManager::shared().panel();
    return panel && panel->isAncestorOf(this) ? panel : nullptr;
}

PromptBarView::~PromptBarView()
{
    // Both float on the window's content view, which may outlive the bar.
    delete tooltip_.data();
    delete popover_.data();
}

QWidget* PromptBarView::textInput() const
{
    return capsule_->input();
}

// --- Mode and buttons -------------------------------------------------------------------------

void PromptBarView::setUiState(FloatingUIState state)
{
    const bool changed = state != uiState_;
    uiState_ = state;
    auto apply = [this, state] {
        if (state == FloatingUIState::idle) {
            // Leaves with a fade only, its content as it was.
            Transition::setShown(modeArea_, false, TransitionStyle::moveAndFade(),
                                 TransitionStyle::fadeOnly());
            return;
        }
        QWidget* entering = state == FloatingUIState::textMode ? textColumn_ : listeningRow_;
        QWidget* leaving = state == FloatingUIState::textMode ? listeningRow_ : textColumn_;
        leaving->hide();
        if (modeArea_->isHidden() || Transition::isRunning(modeArea_)) {
            // The whole area comes in (or turns back from leaving) with its new content.
            Transition::show(entering, TransitionStyle::moveAndFade(), std::nullopt);
            Transition::setShown(modeArea_, true, TransitionStyle::moveAndFade(),
                                 TransitionStyle::fadeOnly());
        } else {
            Transition::setShown(entering, true, TransitionStyle::moveAndFade(),
                                 TransitionStyle::fadeOnly());
        }
    };
    // Every change of mode moves with the bar's mode spring, whoever asked for it.
    // The highlighted button follows the mode with the same spring.
    if (changed) {
        Motion::withAnimation(kModeSpring, [this, &apply] {
            apply();
            updateButtons();
        });
    } else {
        apply();
        updateButtons();
    }
    updateTooltip();
}

void PromptBarView::updateButtons()
{
    const bool voice = uiState_ == FloatingUIState::voiceMode;
    const bool text = uiState_ == FloatingUIState::textMode;
    const QColor lit = Color::withOpacity(Color::zeredAccent(), 0.55);
    mic_->setSymbol(voice ? QStringLiteral("mic.fill") : QStringLiteral("mic"));
    mic_->setSymbolStyle(22, voice ? Color::zeredTextPrimary() : QColor(Qt::white));
    mic_->setTint(voice ? lit : Color::zeredSmoke());
    keyboard_->setSymbolStyle(20, text ? Color::zeredTextPrimary() : QColor(Qt::white));
    keyboard_->setTint(text ? lit : Color::zeredSmoke());
    reset_->setTint(Color::zeredSmoke());

    const bool fr = isFrench();
    mic_->setAccessibleName(fr ? QStringLiteral("Commencer à parler")
                               : QStringLiteral("Start speaking"));
    keyboard_->setAccessibleName(fr ? QStringLiteral("Commencer à écrire")
                                    : QStringLiteral("Start writing"));
    reset_->setAccessibleName(fr ? QStringLiteral("Réinitialiser le contexte")
                                 : QStringLiteral("Reset context"));
}

void PromptBarView::toggleVoiceMode()
{
    Motion::withAnimation(kActionSpring, [this] { toggleVoiceModeNow(); });
}

void PromptBarView::pointerCrossed(FloatingBtnID button, bool inside)
{
    GlassButton* widget = button == FloatingBtnID::mic        ? mic_
                          : button == FloatingBtnID::keyboard ? keyboard_
                                                              : reset_;
    if (pressedBtn_ == button) {
        // The pressed button's tooltip stays away until the pointer has really left it: a new
        // layout under a still pointer re-sends crossings that are not the user's.
        const bool pointerOver =
            QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(QCursor::pos());
        if (inside || pointerOver)
            return;
        pressedBtn_.reset();
    }
    setHovered(inside ? std::optional(button) : std::nullopt);
}

void PromptBarView::pressed(FloatingBtnID button)
{
    pressedBtn_ = button;
    setHovered(std::nullopt);
}

void PromptBarView::toggleVoiceModeNow()
{
    if (uiState_ != FloatingUIState::voiceMode) {
        setUiState(FloatingUIState::voiceMode);
        Q_EMIT voiceModeChanged(true);
    } else {
        setUiState(FloatingUIState::idle);
        Q_EMIT voiceModeChanged(false);
    }
    pressed(FloatingBtnID::mic);
}

void PromptBarView::stopVoiceMode()
{
    Motion::withAnimation(kActionSpring, [this] {
        setUiState(FloatingUIState::idle);
        Q_EMIT voiceModeChanged(false);
    });
}

void PromptBarView::switchToTextMode()
{
    Motion::withAnimation(kActionSpring, [this] { switchToTextModeNow(); });
}

void PromptBarView::switchToTextModeNow()
{
    if (uiState_ == FloatingUIState::textMode) {
        setUiState(FloatingUIState::idle);
    } else {
        setUiState(FloatingUIState::textMode);
        Q_EMIT voiceModeChanged(false);
        // The panel never takes the keyboard on its own: typing needs it now. A bar in another
        // window (the onboarding's) activates that window instead. (Asking a window manager to
        // activate the window that is already active can leave the toolkit believing it lost
        // the keyboard: openbox and xfwm4 do that.)
        if (!window()->isActiveWindow()) {
            if (KeyablePanel* panel = floatingPanel())
                panel->makeKeyAndOrderFront();
            else
                window()->activateWindow();
        }
        viewModel_.fetchVaultItems();
        // The field takes the keys at once: what is typed while it comes in goes into it, in
        // order. (The key that opened it stays with the button: a Space is no first letter.)
        capsule_->focusInput();
    }
    pressed(FloatingBtnID::keyboard);
}

void PromptBarView::setWidthLimit(int width)
{
    const QMargins insets = layout()->contentsMargins();
    widthLimit_ = width - insets.left() - insets.right();
    capsule_->setWidthLimit(widthLimit_);
    if (tagsRow_)
        tagsRow_->setMaximumWidth(std::min(SelectedTagsRow::maxWidth, widthLimit_));
}

QList<QWidget*> PromptBarView::heightFittingPieces() const
{
    QList<QWidget*> pieces;
    for (QWidget* menu :
         {static_cast<QWidget*>(vaultMenu_.data()), static_cast<QWidget*>(templateMenu_.data())})
        if (menu)
            pieces.append(menu);
    pieces.append(capsule_->input());
    return pieces;
}

void PromptBarView::startWriting()
{
    if (uiState_ == FloatingUIState::textMode)
        capsule_->focusInput();
    else
        switchToTextMode();
}

void PromptBarView::startSpeaking()
{
    if (uiState_ != FloatingUIState::voiceMode)
        toggleVoiceMode();
}

void PromptBarView::resetAction()
{
    Motion::withAnimation(kResetSpring, [this] { resetActionNow(); });
}

void PromptBarView::resetActionNow()
{
    resetDegrees_ += 360;
    // The turn follows the spring itself (response 0.5 s, damping 0.6), overshoot included, from
    // wherever a turn still running has got to.
    resetSpin_->animateTo(resetDegrees_, Curve::springy(0.5, 0.6));
    setUiState(FloatingUIState::idle);
    Q_EMIT voiceModeChanged(false);
    isExpanded_ = false;
    capsule_->setExpanded(false);
    viewModel_.startNewSession();
    pressed(FloatingBtnID::reset);
}

void PromptBarView::sendAction()
{
    // The field goes with the capsule: the keyboard stays on the bar, at the button that
    // brings the field back.
    if (capsule_->isAncestorOf(QApplication::focusWidget()))
        keyboard_->setFocus(Qt::OtherFocusReason);
    Q_EMIT sendRequested();
    viewModel_.sendPrompt(std::nullopt);
    // Whatever sending did (a blank text sends nothing), the bar goes back to idle.
    Motion::withAnimation(kActionSpring, [this] {
        setUiState(FloatingUIState::idle);
        isExpanded_ = false;
        capsule_->setExpanded(false);
    });
}

void PromptBarView::toggleExpanded()
{
    isExpanded_ = !isExpanded_;
    capsule_->setExpanded(isExpanded_);
    if (!isExpanded_)
        capsule_->focusInput();
}

// --- Attachment menu --------------------------------------------------------------------------

void PromptBarView::setAttachMenu(bool open)
{
    showAttachMenu_ = open;
    capsule_->setAttachMenuOpen(open);
    if (open) {
        popover_->popup(capsule_->attachButton());
    } else {
        const bool hadKeyboard = popover_->isAncestorOf(QApplication::focusWidget());
        popover_->hide();
        if (hadKeyboard)
            capsule_->attachButton()->setFocus(Qt::OtherFocusReason);
    }
}

void PromptBarView::toggleAttachMenu()
{
    setAttachMenu(!showAttachMenu_);
}

void PromptBarView::pickAttachment(void (DesktopViewModel::*operation)())
{
    setAttachMenu(false);
    (viewModel_.*operation)();
}

// --- Failure and change of user -------------------------------------------------------------

void PromptBarView::reopenAfterFailure()
{
    // No prompt was made: the field comes back with the user's text, under the line saying why.
    if (!viewModel_.promptFailure() || uiState_ == FloatingUIState::textMode)
        return;
    Motion::withAnimation(kActionSpring, [this] { setUiState(FloatingUIState::textMode); });
    Q_EMIT voiceModeChanged(false);
    // The keyboard goes back to the field only while the bar's window has it: the user may
    // have turned to another window meanwhile.
    if (window()->isActiveWindow())
        capsule_->focusInput();
}

void PromptBarView::foldForNewUser()
{
    // Someone else's bar: folded, with nothing open of what the earlier user had, nor any of
    // their words left for Ctrl+Z to bring back.
    capsule_->forgetEditHistory();
    if (showAttachMenu_)
        setAttachMenu(false);
    menusDismissedFor_.reset();
    if (capsule_->isAncestorOf(QApplication::focusWidget()))
        keyboard_->setFocus(Qt::OtherFocusReason);
    isExpanded_ = false;
    capsule_->setExpanded(false);
    if (uiState_ != FloatingUIState::idle) {
        setUiState(FloatingUIState::idle);
        Q_EMIT voiceModeChanged(false);
    }
}

// --- Text column ------------------------------------------------------------------------------

void PromptBarView::handleInputChange(const QString& text)
{
    if (showAttachMenu_)
        setAttachMenu(false);
    updateTextColumn();
    if (!isExpanded_ && PromptInput::estimatedLineCount(text) > PromptInput::expansionThreshold) {
        isExpanded_ = true;
        capsule_->setExpanded(true);
    }
    if (const auto found = PromptInput::templateForShortcut(text, viewModel_.allVaultItems()))
        viewModel_.selectMentionedDocument(*found);
}

void PromptBarView::updateTextColumn()
{
    const QString& text = viewModel_.inputText();
    if (menusDismissedFor_ && *menusDismissedFor_ != text)
        menusDismissedFor_.reset();
    const bool menusAway = menusDismissedFor_.has_value();
    // A menu that goes away may be the one whose row was just clicked: delete it later. It
    // leaves with a fade when an animation is under way (a pick), at once when typing removed it.
    auto retire = [](QWidget* w) {
        QPointer<QWidget> gone(w);
        Transition::setShown(w, false, TransitionStyle::moveAndFade(), TransitionStyle::fadeOnly(),
                             [gone] {
                                 if (gone)
                                     gone->deleteLater();
                             });
    };

    const auto vaultQuery =
        menusAway ? std::nullopt : PromptInput::menuQuery(text, QLatin1Char('@'));
    if (vaultQuery && !vaultMenu_) {
        vaultMenu_ = new VaultSuggestionMenu(viewModel_, *vaultQuery, textColumn_);
        textLayout_->insertWidget(0, vaultMenu_, 0, Qt::AlignHCenter);
    } else if (vaultQuery) {
        vaultMenu_->setQuery(*vaultQuery);
    } else if (vaultMenu_) {
        retire(vaultMenu_);
        vaultMenu_ = nullptr;
    }

    const auto templateQuery =
        menusAway ? std::nullopt : PromptInput::menuQuery(text, QLatin1Char('#'));
    if (templateQuery && !templateMenu_) {
        templateMenu_ = new PromptSuggestionMenu(viewModel_, *templateQuery, textColumn_);
        textLayout_->insertWidget(vaultMenu_ ? 1 : 0, templateMenu_, 0, Qt::AlignHCenter);
    } else if (templateQuery) {
        templateMenu_->setQuery(*templateQuery);
    } else if (templateMenu_) {
        retire(templateMenu_);
        templateMenu_ = nullptr;
    }

    const bool wantsTags = SelectedTagsRow::hasContent(viewModel_);
    if (wantsTags && !tagsRow_) {
        tagsRow_ = new SelectedTagsRow(viewModel_, textColumn_);
        tagsRow_->setMaximumWidth(std::min(SelectedTagsRow::maxWidth, widthLimit_));
        ControlFeedback::keepTabOrder(tagsRow_, capsule_);
        textLayout_->insertWidget(textLayout_->indexOf(capsule_) - 1, tagsRow_, 0,
                                  Qt::AlignHCenter);
        tagsRow_->hide();
        Transition::setShown(tagsRow_, true, TransitionStyle::moveAndFade(),
                             TransitionStyle::fadeOnly());
    } else if (!wantsTags && tagsRow_) {
        retire(tagsRow_);
        tagsRow_ = nullptr;
    }
}

// --- Keyboard ---------------------------------------------------------------------------------

void PromptBarView::orderTabs()
{
    // The field first, then the capsule's buttons, the chips' remove buttons (kept after them
    // as the chips are made again) and the control row.
    const QList<QWidget*> order{capsule_->input(),
                                capsule_->attachButton(),
                                capsule_->expandButton(),
                                capsule_->sendButton(),
                                stop_,
                                mic_,
                                keyboard_,
                                reset_};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void PromptBarView::placeFocus()
{
    // A card of questions over the bar keeps the keyboard it has.
    QWidget* current = window()->focusWidget();
    if (current && current != window() && !isAncestorOf(current) &&
        current->isVisibleTo(window()) && (current->focusPolicy() & Qt::TabFocus))
        return;
    QWidget* wanted = uiState_ == FloatingUIState::textMode    ? capsule_->input()
                      : uiState_ == FloatingUIState::voiceMode ? stop_
                                                               : static_cast<QWidget*>(keyboard_);
    if (current != wanted)
        wanted->setFocus(Qt::OtherFocusReason);
}

void PromptBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The floating panel comes with the hot key: what is typed next goes to the bar.
    if (floatingPanel())
        placeFocus();
}

bool PromptBarView::event(QEvent* event)
{
    // The window manager hands the panel the keyboard while nothing in it holds the focus (the
    // card that had it went meanwhile): the toolkit would give it to the first control of the
    // Tab order, "Start speaking", and a Space typed next would start a recording.
    if (event->type() == QEvent::WindowActivate && floatingPanel()) {
        const QWidget* current = window()->focusWidget();
        if (!current || !current->isVisible())
            placeFocus();
    }
    return QWidget::event(event);
}

namespace {
// A key that types something: a printable character, Shift or AltGr included, no command chord.
bool typesText(const QKeyEvent* key)
{
    const QString text = key->text();
    if (text.isEmpty() ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
}
} // namespace

void PromptBarView::keyPressEvent(QKeyEvent* event)
{
    // Typing at the idle bar (a key its buttons do not use) is the start of a prompt: the field
    // opens with that key in it, as "Start writing" would open it.
    if (uiState_ == FloatingUIState::idle && typesText(event)) {
        switchToTextMode();
        QKeyEvent typed(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                        event->nativeVirtualKey(), event->nativeModifiers(), event->text(),
                        event->isAutoRepeat(), event->count());
        QCoreApplication::sendEvent(capsule_->input(), &typed);
        event->accept();
        return;
    }
    // Escape that nothing inside used: a bar hosted in a page (the onboarding's) closes its
    // input; the floating panel lets its window hide.
    if (event->key() == Qt::Key_Escape && !floatingPanel() && uiState_ != FloatingUIState::idle) {
        if (uiState_ == FloatingUIState::textMode)
            switchToTextMode();
        else
            stopVoiceMode();
        keyboard_->setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QList<PaintedButton*> PromptBarView::menuRows() const
{
    QList<PaintedButton*> rows;
    for (SuggestionMenu* menu : {static_cast<SuggestionMenu*>(vaultMenu_.data()),
                                 static_cast<SuggestionMenu*>(templateMenu_.data())})
        if (menu && !menu->isEmpty())
            rows += menu->rows();
    return rows;
}

bool PromptBarView::menuKey(QKeyEvent* key)
{
    const QList<PaintedButton*> rows = menuRows();
    if (rows.isEmpty())
        return false;
    QList<SuggestionMenu*> menus;
    for (SuggestionMenu* menu : {static_cast<SuggestionMenu*>(vaultMenu_.data()),
                                 static_cast<SuggestionMenu*>(templateMenu_.data())})
        if (menu && !menu->isEmpty())
            menus.append(menu);
    // The row lit now, and the one the keys lit, counted through both menus, the "@" menu's
    // first.
    int current = -1;
    int chosen = -1;
    int offset = 0;
    for (SuggestionMenu* menu : std::as_const(menus)) {
        if (menu->currentRow() >= 0)
            current = offset + menu->currentRow();
        if (menu->keyboardRow() >= 0)
            chosen = offset + menu->keyboardRow();
        offset += int(menu->rows().size());
    }
    const auto light = [&](int index) {
        int start = 0;
        for (SuggestionMenu* menu : std::as_const(menus)) {
            const int count = int(menu->rows().size());
            menu->setCurrentRow(index >= start && index < start + count ? index - start : -1);
            start += count;
        }
    };
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        if (mods != Qt::NoModifier)
            return false;
        const int count = int(rows.size());
        const int step = key->key() == Qt::Key_Down ? 1 : -1;
        light(current < 0 ? (step > 0 ? 0 : count - 1) : (current + step + count) % count);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A menu opens on its own as "@" or "#" is typed ("in C#"): Return sends then, unless
        // the user chose a row with Up or Down. Shift+Return still breaks the line.
        if ((mods & Qt::ShiftModifier) || chosen < 0)
            return false;
        rows.at(chosen)->click();
        return true;
    case Qt::Key_Escape:
        light(-1);
        menusDismissedFor_ = viewModel_.inputText();
        updateTextColumn();
        return true;
    default:
        return false;
    }
}

// --- Tooltip ----------------------------------------------------------------------------------

void PromptBarView::setHovered(std::optional<FloatingBtnID> button)
{
    hoveredBtn_ = button;
    updateTooltip();
}

FloatingTooltip* PromptBarView::tooltip() const
{
    return tooltip_ && tooltipShown_ ? tooltip_.data() : nullptr;
}

void PromptBarView::updateTooltip()
{
    const bool fr = isFrench();
    std::optional<std::pair<QString, std::optional<QString>>> content;
    if (hoveredBtn_ == FloatingBtnID::mic && uiState_ != FloatingUIState::voiceMode)
        content = {{fr ? QStringLiteral("Commencer à parler") : QStringLiteral("Start speaking"),
                    startSpeakingKeys().toString(QKeySequence::NativeText)}};
    else if (hoveredBtn_ == FloatingBtnID::keyboard && uiState_ != FloatingUIState::textMode)
        content = {{fr ? QStringLiteral("Commencer à écrire") : QStringLiteral("Start writing"),
                    startWritingKeys().toString(QKeySequence::NativeText)}};
    else if (hoveredBtn_ == FloatingBtnID::reset)
        content = {
            {fr ? QStringLiteral("Réinitialiser le contexte") : QStringLiteral("Reset context"),
             std::nullopt}};

    // In and out scaled from 0.9 about its bottom edge with a fade, on the tooltip's own spring.
    auto style = [this] {
        const QRectF capsule = tooltip_->capsuleRect();
        return TransitionStyle::scaleAndFade(0.9, QPointF(capsule.center().x() / tooltip_->width(),
                                                          capsule.bottom() / tooltip_->height()));
    };
    if (!content) {
        tooltipShown_ = false;
        if (tooltip_)
            Transition::hide(tooltip_, style(), kTooltipSpring);
        return;
    }
    // The tooltip floats above the buttons, outside the bar's own rectangle. It lives on the
    // widget that paints the shadows around the bar (the window's content view in the floating
    // panel), so it is not clipped, it has its shadow, and the floating panel, which cuts its
    // shape to what its content paints, keeps it.
    QWidget* host = ShadowHost::floatingHostFor(this);
    if (!tooltip_ || tooltip_->parentWidget() != host) {
        delete tooltip_.data();
        tooltip_ = new FloatingTooltip(content->first, content->second, host);
        tooltip_->hide();
    } else {
        tooltip_->setContent(content->first, content->second);
    }
    tooltip_->adjustSize();
    placeTooltip();
    tooltipShown_ = true;
    Transition::show(tooltip_, style(), kTooltipSpring);
    tooltip_->raise();
}

void PromptBarView::placeTooltip()
{
    if (!tooltip_ || !tooltip_->parentWidget())
        return;
    // Laid over the top edge of the control row, centred on it, and lifted 46 points.
    const QRectF capsule = tooltip_->capsuleRect();
    const QPoint rowTop =
        controlRow_->mapTo(tooltip_->parentWidget(), QPoint(controlRow_->width() / 2, 0));
    tooltip_->move(rowTop.x() - int(std::lround(capsule.center().x())),
                   rowTop.y() - kTooltipLift - int(std::lround(capsule.top())));
}

void PromptBarView::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    placeTooltip();
    if (popover_ && popover_->isVisible())
        popover_->place();
}

void PromptBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTooltip();
    if (popover_ && popover_->isVisible())
        popover_->place();
}

// --- Drag handle ------------------------------------------------------------------------------

bool PromptBarView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == capsule_->input() && event->type() == QEvent::KeyPress)
        return menuKey(static_cast<QKeyEvent*>(event));
    // The field would take Ctrl+K for a line edit of its own: the bar's shortcuts come first.
    if (watched == capsule_->input() && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence typed(key->keyCombination());
        if (typed == startWritingKeys() || typed == startSpeakingKeys())
            return true;
    }
    if (watched == controlRow_ &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeTooltip();
    if (watched != handle_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            pressedOnHandle_ = true;
            dragging_ = false;
            dragStart_ = e->position();
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!pressedOnHandle_)
            return true;
        // The panel moves under the pointer, so the handle's own coordinates always give the
        // movement not yet applied.
        const QPointF translation = e->position() - dragStart_;
        if (!dragging_ && std::hypot(translation.x(), translation.y()) < kDragMinimum)
            return true;
        dragging_ = true;
        // Only the floating panel moves by its handle.
        if (floatingPanel())
            WindowManager::shared().moveBy(translation.x(), translation.y());
        return true;
    }
    case QEvent::MouseButtonRelease:
        pressedOnHandle_ = false;
        dragging_ = false;
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace zered
