#pragma once

#include "design/HoverButton.h"
#include "design/PillButton.h"
#include "design/Tween.h"
#include "onboarding/OnboardingVocabulary.h"

#include <QList>
#include <QWidget>

class QGridLayout;
class QScrollArea;

namespace zered {

class OnboardingViewModel;

// One tool of the tools page: its logo tile and its name; tinted with the accent colour and
// badged with a check while selected.
class ToolLogoCard : public HoverButton
{
    Q_OBJECT
public:
    explicit ToolLogoCard(AITool tool, QWidget* parent = nullptr);
    AITool tool() const { return tool_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // The badge's scale and opacity (0 hidden, 1 shown; a spring may overshoot).
    qreal badgeProgress() const { return badge_->value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AITool tool_;
    QPixmap logo_;
    bool selected_ = false;
    Tween* state_; // 0 plain, 1 selected
    Tween* hover_;
    Tween* badge_;
};

// "What do you use every day?": a grid of the role's tools and a continue button that counts
// the selection and stays disabled until one tool is picked.
class OnboardingBranch2 : public QWidget
{
    Q_OBJECT
public:
    // Five columns for a list of more than 8 tools, four otherwise.
    static int columnsFor(qsizetype toolCount) { return toolCount > 8 ? 5 : 4; }

    explicit OnboardingBranch2(OnboardingViewModel& vm, QWidget* parent = nullptr);
    const QList<ToolLogoCard*>& cards() const { return cards_; }
    int columnCount() const { return columns_; }
    PillButton* continueButton() const { return continue_; }
    QScrollArea* scrollArea() const { return scroll_; }

private:
    void updateSelection(bool animated);

    OnboardingViewModel& vm_;
    QList<ToolLogoCard*> cards_;
    int columns_ = 4;
    PillButton* continue_;
    QScrollArea* scroll_;
    bool wasEmpty_ = true;
};

} // namespace zered
