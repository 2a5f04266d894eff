#include "onboarding/OnboardingView.h"

#include "design/Color.h"
#include "design/ControlFeedback.h"
#include "design/InputHold.h"
#include "design/LeavingPicture.h"
#include "design/Shadow.h"
#include "design/ShadowedEffect.h"
#include "design/Tween.h"
#include "onboarding/OnboardingBranch1.h"
#include "onboarding/OnboardingBranch2.h"
#include "onboarding/OnboardingBranch3.h"
#include "onboarding/OnboardingCalculator.h"
#include "onboarding/OnboardingDone.h"
#include "onboarding/OnboardingPainPoints.h"
#include "onboarding/OnboardingPromptBuild.h"
#include "onboarding/OnboardingRoleSelect.h"
#include "onboarding/OnboardingVaultDrag.h"
#include "onboarding/OnboardingViewModel.h"
#include "onboarding/OnboardingWelcome.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPainter>

namespace zered {

namespace {

// The light scheme, whatever the desktop's theme: every widget of the onboarding inherits it.
QPalette lightPalette()
{
    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, Qt::white);
        palette.setColor(group, QPalette::WindowText, Color::charcoal());
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::AlternateBase, Color::paleGray());
        palette.setColor(group, QPalette::Text, Color::charcoal());
        palette.setColor(group, QPalette::Button, Qt::white);
        palette.setColor(group, QPalette::ButtonText, Color::charcoal());
        palette.setColor(group, QPalette::Highlight, Color::zeredPink());
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::ToolTipBase, Qt::white);
        palette.setColor(group, QPalette::ToolTipText, Color::charcoal());
        palette.setColor(group, QPalette::PlaceholderText, Color::zeredGray());
        palette.setColor(group, QPalette::Light, Qt::white);
        palette.setColor(group, QPalette::Midlight, Color::paleGray());
        palette.setColor(group, QPalette::Mid, Color::zeredLightGray());
        palette.setColor(group, QPalette::Dark, Color::zeredGray());
        palette.setColor(group, QPalette::Shadow, Color::zeredTextSecondary());
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, Color::zeredGray());
    palette.setColor(QPalette::Disabled, QPalette::Text, Color::zeredGray());
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, Color::zeredGray());
    return palette;
}

} // namespace

OnboardingView::OnboardingView(QUuid userId, std::function<void()> onComplete, QWidget* parent)
    : OnboardingView(userId, std::move(onComplete), OnboardingServices::live(), {}, nullptr, parent)
{}

OnboardingView::OnboardingView(QUuid userId, std::function<void()> onComplete,
                               const OnboardingServices& services, PromptFlowFactory promptFlow,
                               AutoPasteService* pasteService, QWidget* parent)
    : QWidget(parent)
    , userId_(userId)
    , onComplete_(std::move(onComplete))
    , promptFlow_(std::move(promptFlow))
    , pasteService_(pasteService)
    , vm_(new OnboardingViewModel(services, this))
{
    setObjectName(QStringLiteral("OnboardingView"));
    setAccessibleName(QStringLiteral("Onboarding"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setPalette(lightPalette());
    setAutoFillBackground(false);
    transition_ = new Tween(
        1, [this](qreal p) { applyTransition(p); }, this);
    connect(transition_, &Tween::finished, this, [this] {
        if (transition_->value() >= 1.0)
            finishTransition();
    });
    connect(vm_, &OnboardingViewModel::stepChanged, this, &OnboardingView::showStep);
    page_ = createPage();
    page_->setGeometry(rect());
}

OnboardingView::~OnboardingView()
{
    // Pages observe the model: they go before it.
    // One at a time: a child's destructor may delete its siblings (the bar deletes its tooltip).
    while (auto* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
}

void OnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    vm_->userId = userId_;
    if (window() != paintedWindow_) {
        if (paintedWindow_)
            paintedWindow_->removeEventFilter(this);
        paintedWindow_ = window();
        paintedWindow_->installEventFilter(this);
    }
}

bool OnboardingView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == paintedWindow_ && event->type() == QEvent::UpdateRequest && !settlingLayouts_) {
        // Geometry first, then paint: layouts still pending settle now, so no frame shows a
        // piece where it was before a change (the bar's capsule after Send or Reset, a capsule
        // of the typing layout as it comes back). A layout that changes size asks its parent's
        // only once it has run: one pass per level of nesting.
        settlingLayouts_ = true;
        for (int level = 0; level < 12; ++level)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        settlingLayouts_ = false;
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* OnboardingView::createPage()
{
    OnboardingViewModel& vm = *vm_;
    QWidget* page = nullptr;
    switch (vm.step()) {
    case OnboardingStep::Welcome:
        page = new OnboardingWelcome(vm, this);
        break;
    case OnboardingStep::RoleSelect:
        page = new OnboardingRoleSelect(vm, this);
        break;
    case OnboardingStep::Branching1:
        page = new OnboardingBranch1(vm, this);
        break;
    case OnboardingStep::Branching2:
        page = new OnboardingBranch2(vm, this);
        break;
    case OnboardingStep::PainPoints:
        page = new OnboardingPainPoints(vm, this);
        break;
    case OnboardingStep::Branching3:
        page = new OnboardingBranch3(vm, this);
        break;
    case OnboardingStep::VaultDrag:
        page = new OnboardingVaultDrag(vm, this);
        break;
    case OnboardingStep::PromptBuild:
        page = new OnboardingPromptBuild(vm, promptFlow_, this, pasteService_);
        break;
    case OnboardingStep::Calculator:
        page = new OnboardingCalculator(vm, this);
        break;
    case OnboardingStep::Done:
        page = new OnboardingDone(vm, onComplete_, this);
        break;
    }
    return page;
}

bool OnboardingView::isTransitioning() const
{
    return transition_->isRunning();
}

qreal OnboardingView::incomingOffset() const
{
    if (!page_)
        return 0;
    if (auto* effect = qobject_cast<ShadowedEffect*>(page_->graphicsEffect()))
        return effect->offset().x();
    return 0;
}

void OnboardingView::showStep()
{
    // A change while another runs: the running one ends where it was going.
    if (transition_->isRunning()) {
        transition_->setNow(1);
        finishTransition();
    }
    if (page_) {
        if (isVisible() && Motion::isEnabled()) {
            auto* leaving = new LeavingPicture(page_->grab(), this);
            leaving->setGeometry(rect());
            leaving->show();
            leaving_ = leaving;
        }
        // The old page leaves now and never acts again; it is deleted once the action that
        // changed the step (one of its own buttons, often) has returned.
        page_->hide();
        page_->setEnabled(false);
        page_->deleteLater();
    }
    transitionSign_ = vm_->direction() >= 1 ? 1 : -1;
    page_ = createPage();
    page_->setGeometry(rect());
    // A page still sliding in is drawn away from where it lies: until it is in place it takes
    // no pointer input, so the second click of a double click never answers its question.
    page_->show();
    if (leaving_) {
        Transition::holdInput(page_);
        leaving_->stackUnder(page_);
    }
    pageNeedsChanged();
    Q_EMIT pageChanged(page_);
    if (leaving_) {
        applyTransition(0);
        transition_->setNow(0);
        transition_->animateTo(1, Curve::easeInOut(kTransitionSeconds));
    } else {
        finishTransition();
    }
}

void OnboardingView::applyTransition(qreal progress)
{
    const qreal distance = width() * transitionSign_;
    if (page_) {
        ShadowedEffect* effect = ShadowedEffect::of(page_);
        effect->setOpacity(progress);
        effect->setOffset(QPointF(distance * (1 - progress), 0));
    }
    if (auto* leaving = static_cast<LeavingPicture*>(leaving_.data()))
        leaving->setState(1 - progress, QPointF(-distance * progress, 0));
}

void OnboardingView::finishTransition()
{
    if (page_) {
        page_->setGraphicsEffect(nullptr);
        Transition::releaseInput(page_);
        // Once in place the page has the keyboard, at its first control: a screen reader says
        // where the user is, and Tab goes on from there.
        if (isVisible())
            ControlFeedback::focusFirstControl(page_);
    }
    delete leaving_;
}

void OnboardingView::resizeEvent(QResizeEvent*)
{
    if (page_)
        page_->setGeometry(rect());
    if (leaving_)
        leaving_->setGeometry(rect());
    // Text wraps differently at another width: the page may need another height.
    pageNeedsChanged();
}

int OnboardingView::pageMinimumHeight(int width) const
{
    if (!page_)
        return 0;
    if (QLayout* layout = page_->layout())
        return layout->hasHeightForWidth() ? layout->totalMinimumHeightForWidth(width)
                                           : layout->totalMinimumSize().height();
    return page_->minimumSizeHint().height();
}

void OnboardingView::pageNeedsChanged()
{
    const QSize needed(
        kMinimumWidth,
        std::max(kMinimumHeight, pageMinimumHeight(std::max(width(), kMinimumWidth))));
    if (needed != minimumSize())
        setMinimumSize(needed);
}

bool OnboardingView::event(QEvent* event)
{
    // The page is no item of a layout: a change of what it needs reaches this view alone.
    if (event->type() == QEvent::LayoutRequest)
        pageNeedsChanged();
    return QWidget::event(event);
}

void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
}

} // namespace zered
