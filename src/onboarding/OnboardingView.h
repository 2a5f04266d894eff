#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>

namespace zered {

class AutoPasteService;
class OnboardingPromptFlow;
class OnboardingViewModel;
struct OnboardingServices;
class Tween;

// The onboarding screen: one page at a time, the page of the model's step, each step a new page
// with fresh state. A step change slides the new page in from the trailing edge (from the
// leading edge when going back) while the old one slides out the other way, both fading, over
// 0.3 s. Always drawn light, never smaller than 880 × 580, nor than the page shown needs to lay
// its fixed rows out at their natural heights.
class OnboardingView : public QWidget
{
    Q_OBJECT
public:
    // How the guided first prompt gets its flow (tests give it a bar model on fakes).
    using PromptFlowFactory =
        std::function<OnboardingPromptFlow*(OnboardingViewModel&, QObject* parent)>;

    static constexpr int kMinimumWidth = 880;
    static constexpr int kMinimumHeight = 580;
    static constexpr double kTransitionSeconds = 0.3;

    OnboardingView(QUuid userId, std::function<void()> onComplete, QWidget* parent = nullptr);
    // A model on the given services, and a flow factory for the guided first prompt (empty: the
    // process-wide services).
    OnboardingView(QUuid userId, std::function<void()> onComplete,
                   const OnboardingServices& services, PromptFlowFactory promptFlow,
                   AutoPasteService* pasteService = nullptr, QWidget* parent = nullptr);
    ~OnboardingView() override;

    OnboardingViewModel& viewModel() const { return *vm_; }
    QUuid userId() const { return userId_; }
    // The page of the current step.
    QWidget* currentPage() const { return page_; }
    // The picture of the page that is leaving, while a change of page runs.
    QWidget* leavingPage() const { return leaving_; }
    bool isTransitioning() const;
    // Horizontal offset of the incoming page now (0 at rest).
    qreal incomingOffset() const;

Q_SIGNALS:
    void pageChanged(QWidget* page);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    QWidget* createPage();
    void showStep();
    void finishTransition();
    void applyTransition(qreal progress);
    // The height the page's layout needs at a width, its fixed rows unsqueezed.
    int pageMinimumHeight(int width) const;
    // The minimum size: what the screen needs, or the page shown if it needs more.
    void pageNeedsChanged();

    QUuid userId_;
    std::function<void()> onComplete_;
    PromptFlowFactory promptFlow_;
    AutoPasteService* pasteService_;
    OnboardingViewModel* vm_;
    QPointer<QWidget> page_;
    QPointer<QWidget> leaving_;
    Tween* transition_;
    int transitionSign_ = 1;
    QPointer<QWidget> paintedWindow_;
    bool settlingLayouts_ = false;
};

} // namespace zered
