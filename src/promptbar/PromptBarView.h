#pragma once

#include "design/GlassButton.h"
#include "design/PaintedButton.h"
#include "promptbar/AttachmentMenu.h"
#include "promptbar/InputCapsule.h"
#include "promptbar/SelectedTagsRow.h"
#include "promptbar/SuggestionMenus.h"

#include <QKeySequence>
#include <QPointer>
#include <QWidget>

#include <optional>

class QStackedLayout;
class QVBoxLayout;

namespace zered {

class AttachmentPopover;
class DesktopViewModel;
class FloatingTooltip;
class InputCapsule;
class KeyablePanel;
class Tween;

enum class FloatingUIState { idle, textMode, voiceMode };
enum class FloatingBtnID { mic, keyboard, reset };

// The prompt bar: the row of round glass buttons at the bottom of the floating panel and, above
// it, the input the user chose (the text column with its menus, chips and capsule, or the
// listening row of voice mode). Everything the user sends goes through the view model.
class PromptBarView : public QWidget
{
    Q_OBJECT
public:
    // The keys the buttons' tooltips (and Settings) teach: the keyboard button's and the mic's.
    static QKeySequence startWritingKeys() { return QKeySequence(Qt::CTRL | Qt::Key_K); }
    static QKeySequence startSpeakingKeys() { return QKeySequence(Qt::CTRL | Qt::Key_T); }

    explicit PromptBarView(DesktopViewModel& viewModel, QWidget* parent = nullptr);
    ~PromptBarView() override;

    FloatingUIState uiState() const { return uiState_; }
    bool isExpanded() const { return isExpanded_; }
    bool showAttachMenu() const { return showAttachMenu_; }
    double resetDegrees() const { return resetDegrees_; }
    std::optional<FloatingBtnID> hoveredBtn() const { return hoveredBtn_; }

    GlassButton* micButton() const { return mic_; }
    GlassButton* keyboardButton() const { return keyboard_; }
    GlassButton* resetButton() const { return reset_; }
    QWidget* stopButton() const { return stop_; }
    QWidget* dragHandle() const { return handle_; }
    InputCapsule* capsule() const { return capsule_; }
    VaultSuggestionMenu* vaultMenu() const { return vaultMenu_; }
    PromptSuggestionMenu* templateMenu() const { return templateMenu_; }
    SelectedTagsRow* tagsRow() const { return tagsRow_; }
    AttachmentPopover* attachmentPopover() const { return popover_; }
    // The tooltip shown now, if any.
    FloatingTooltip* tooltip() const;
    // The view model's text is the source of truth; this is where focus goes.
    QWidget* textInput() const;

    // The button actions, as the buttons run them.
    void toggleVoiceMode();
    void switchToTextMode();
    // The shortcuts' actions: into text mode (or back to its field), into voice mode.
    void startWriting();
    void startSpeaking();
    void resetAction();
    void stopVoiceMode();
    void sendAction();
    void toggleExpanded();
    void toggleAttachMenu();
    // The widest the bar may be (the screen's room): the capsule and the chips narrow to fit.
    void setWidthLimit(int width);
    // What of the bar grows lower on a short screen, the first given up first: the menus, then
    // the tall editor.
    QList<QWidget*> heightFittingPieces() const;
    // Where the keyboard goes when the bar shows, or when a card that had it goes: the field in
    // text mode, the stop button in voice mode, else the keyboard button.
    void placeFocus();

Q_SIGNALS:
    // The two-way binding to the host's voice flag: the bar only writes it.
    void voiceModeChanged(bool isVoiceMode);
    // Sending was asked for (Return or the send button), just before the view model is told.
    void sendRequested();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The floating panel when the bar is in it (the onboarding hosts a bar of its own).
    KeyablePanel* floatingPanel() const;
    void setUiState(FloatingUIState state);
    void toggleVoiceModeNow();
    void switchToTextModeNow();
    void resetActionNow();
    void setHovered(std::optional<FloatingBtnID> button);
    void pointerCrossed(FloatingBtnID button, bool inside);
    void pressed(FloatingBtnID button);
    void placeTooltip();
    void updateTooltip();
    void updateButtons();
    void updateTextColumn();
    void handleInputChange(const QString& text);
    void reopenAfterFailure();
    void foldForNewUser();
    void pickAttachment(void (DesktopViewModel::*operation)());
    void setAttachMenu(bool open);
    // Up, Down, Return and Escape typed in the field while a menu is shown.
    bool menuKey(QKeyEvent* key);
    QList<PaintedButton*> menuRows() const;
    void orderTabs();

    DesktopViewModel& viewModel_;
    FloatingUIState uiState_ = FloatingUIState::idle;
    double resetDegrees_ = 0;
    std::optional<FloatingBtnID> hoveredBtn_;
    // The button last pressed, until the pointer leaves it: its tooltip stays away meanwhile.
    std::optional<FloatingBtnID> pressedBtn_;
    bool isExpanded_ = false;
    int widthLimit_ = PromptInput::capsuleWidth; // of the text column
    bool showAttachMenu_ = false;
    bool tooltipShown_ = false;
    // Escape put the menus away for this text: they come back once it changes.
    std::optional<QString> menusDismissedFor_;

    QWidget* modeArea_;
    QVBoxLayout* modeLayout_;
    QWidget* textColumn_;
    QVBoxLayout* textLayout_;
    QWidget* listeningRow_;
    QWidget* stop_;
    QWidget* waveform_;
    QWidget* controlRow_;
    GlassButton* mic_;
    GlassButton* keyboard_;
    GlassButton* reset_;
    QWidget* handle_;
    InputCapsule* capsule_;
    QPointer<VaultSuggestionMenu> vaultMenu_;
    QPointer<PromptSuggestionMenu> templateMenu_;
    QPointer<SelectedTagsRow> tagsRow_;
    QPointer<FloatingTooltip> tooltip_;
    QPointer<AttachmentPopover> popover_;
    // The reset symbol's turn, in degrees.
    Tween* resetSpin_;
    // Drag of the handle.
    QPointF dragStart_;
    bool dragging_ = false;
    bool pressedOnHandle_ = false;
};

} // namespace zered
