#pragma once

#include "model/InteractiveElement.h"
#include "model/InteractiveResponse.h"
#include "model/PromptSummary.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace zered {

class AutoPasteService;
class CopiedToast;
class DesktopViewModel;
class PromptFailureLine;
class ShadowHost;
class ThinkingRow;

// The one view in the floating panel. Top to bottom: the "copied" toast, the clarifying-
// question card, the prompt-summary card, the thinking row, the line telling why the last
// request made no prompt, and the bar. Each of the first five is there only while the view
// model (or the paste service) says so; nothing is animated. The
// view measures its ideal size and reports it; the window manager sizes the panel around it.
class FloatingRootView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool isVoiceMode READ isVoiceMode WRITE setVoiceMode NOTIFY voiceModeChanged)
public:
    // Where the bar and the two cards come from. Empty factories give the standard cards and,
    // until the bar's view is registered, a plain glass stand-in in the bar's place.
    using BarFactory = std::function<QWidget*(DesktopViewModel& viewModel, FloatingRootView& root)>;
    using QuestionCardFactory = std::function<QWidget*(
        const QString& message, const QList<InteractiveElement>& elements,
        const InteractiveResponse& responses,
        std::function<void(const InteractiveResponse&)> onSubmit, std::function<void()> onSkip)>;
    using SummaryCardFactory =
        std::function<QWidget*(const PromptSummary& summary, std::function<void()> onDismiss)>;

    struct Components
    {
        BarFactory bar;
        QuestionCardFactory questionCard;
        SummaryCardFactory summaryCard;
    };
    // Used by every root view created afterwards.
    static Components& defaultComponents();

    static constexpr int kSpacing = 6;
    static constexpr int kTopInset = 145;
    // On a short screen the transparent space above gives way first, down to this (the room the
    // topmost piece's shadow takes).
    static constexpr int kLeastTopInset = 20;
    static constexpr int kBottomInset = 12;
    static constexpr int kSideInset = 20;

    // Owns a new view model and uses the shared paste service.
    explicit FloatingRootView(QWidget* parent = nullptr);
    FloatingRootView(DesktopViewModel* viewModel, AutoPasteService& pasteService,
                     const Components& components, QWidget* parent = nullptr);
    ~FloatingRootView() override;

    DesktopViewModel& viewModel() const { return *viewModel_; }
    bool isVoiceMode() const { return isVoiceMode_; }
    void setVoiceMode(bool voiceMode);

    // The ideal size: the stack plus its insets (40 points wider, 157 taller; less tall on a
    // short screen).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Reports the current ideal size when it changed (or always, when forced); zero is never
    // reported.
    void reportSize(bool force = false);

    // The width of the screen the panel is on: the bar and the failure line narrow so that the
    // panel fits it.
    void fitToScreenWidth(int width);
    // The height the panel has above its bottom edge on the screen's usable area: the space
    // above the pieces gives way, then the cards, the menus and the tall editor show less and
    // scroll, so that the panel fits it. 0: unknown, every piece at its own height.
    void fitToScreenHeight(int height);

    QWidget* copiedToast() const;
    QWidget* thinkingRow() const;
    PromptFailureLine* failureLine() const;
    QWidget* questionCard() const { return questionCard_; }
    QWidget* summaryCard() const { return summaryCard_; }
    QWidget* barView() const { return bar_; }

Q_SIGNALS:
    void sizeReported(QSize size);
    void voiceModeChanged(bool voiceMode);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Escape that nothing inside used (a menu of the bar takes its own first) hides the panel.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void reportLaidOutSize(bool force);
    // Hands the height of the screen out among the pieces that can do with less.
    void fitHeight();
    void updateToast();
    void updateThinking();
    void updateFailure();
    void updateQuestionCard();
    void updateSummaryCard();

    DesktopViewModel* viewModel_;
    AutoPasteService& pasteService_;
    Components components_;
    bool isVoiceMode_ = false;
    int fittedWidth_ = 0;
    int fittedHeight_ = 0;
    QVBoxLayout* stack_;
    CopiedToast* toast_;
    ShadowHost* shadows_;
    QPointer<QWidget> questionCard_;
    QList<InteractiveElement> questionElements_;
    QPointer<QWidget> summaryCard_;
    ThinkingRow* thinking_;
    PromptFailureLine* failure_;
    QWidget* bar_;
    QSize lastReported_;
};

} // namespace zered
