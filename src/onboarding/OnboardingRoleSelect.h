#pragma once

#include "design/HoverButton.h"
#include "design/Tween.h"
#include "onboarding/OnboardingVocabulary.h"

#include <QList>
#include <QWidget>

namespace zered {

class OnboardingViewModel;

// One role of the role page: its emoji at the top, its name and one-line description at the
// bottom; dark with white texts while highlighted (selected or under the pointer).
class RoleCard : public HoverButton
{
    Q_OBJECT
public:
    static constexpr int kHeight = 128;

    explicit RoleCard(UserRole role, QWidget* parent = nullptr);
    UserRole role() const { return role_; }
    void setSelected(bool selected);
    bool isHighlighted() const;
    // 0 at rest, 1 fully highlighted.
    qreal highlightProgress() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void updateHighlight();

    UserRole role_;
    bool selected_ = false;
    Tween* highlight_;
};

// "What's your job?": the seven roles in three columns. A card records the role, sends the
// warm-up request and moves on, all through the model.
class OnboardingRoleSelect : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingRoleSelect(OnboardingViewModel& vm, QWidget* parent = nullptr);
    const QList<RoleCard*>& cards() const { return cards_; }

private:
    OnboardingViewModel& vm_;
    QList<RoleCard*> cards_;
};

} // namespace zered
