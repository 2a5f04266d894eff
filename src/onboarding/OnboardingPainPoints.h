#pragma once

#include "design/HoverButton.h"
#include "design/PillButton.h"
#include "design/TextView.h"
#include "design/Tween.h"
#include "onboarding/OnboardingVocabulary.h"

#include <QList>
#include <QWidget>

namespace zered {

class OnboardingViewModel;

// One frustration of the pain-points page: a tinted icon tile, a title and a second line, and a
// check mark on the right; pink-tinted while ticked.
class PainPointCard : public HoverButton
{
    Q_OBJECT
public:
    explicit PainPointCard(const PainPointOption& option, QWidget* parent = nullptr);
    const PainPointOption& option() const { return option_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PainPointOption option_;
    bool selected_ = false;
    Tween* state_; // card and tile: 0 plain, 1 ticked
    Tween* hover_;
    Tween* check_;
    QWidget* tile_;
    QWidget* mark_;
};

// "What brings you here?": five frustrations of the user's role, any number of which may be
// ticked, a counter of the ticked ones and a continue button that is always there.
class OnboardingPainPoints : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingPainPoints(OnboardingViewModel& vm, QWidget* parent = nullptr);
    const QList<PainPointCard*>& cards() const { return cards_; }
    // What the bottom bar says now.
    QString counterText() const;
    PillButton* continueButton() const { return continue_; }

private:
    void updateSelection(bool animated);

    OnboardingViewModel& vm_;
    QList<PainPointCard*> cards_;
    TextView* hint_;
    TextView* counter_;
    Tween* counterShown_;
    PillButton* continue_;
    bool wasEmpty_ = true;
};

} // namespace zered
