#pragma once

#include "design/HeightFitting.h"
#include "design/Shadow.h"
#include "model/InteractiveElement.h"
#include "model/InteractiveResponse.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;

namespace zered {

class FittedScroll;

// The clarifying-question card: one answer row per question of the workflow's form, then Skip
// and Continue. It owns the answers while it is shown and knows nothing of the network:
// Continue hands the answers to onSubmit, Skip calls onSkip. The questions scroll when the card
// is kept low (at most 500, less on a short screen); Skip and Continue stay in sight under them.
class FloatingQuestionCard : public QWidget, public ShadowCaster, public HeightFitting
{
    Q_OBJECT
public:
    FloatingQuestionCard(
        const QString& message, const QList<InteractiveElement>& elements,
        std::function<void(const InteractiveResponse&)> onSubmit, std::function<void()> onSkip,
        const InteractiveResponse& responses = InteractiveResponse::withEmptyMaps(),
        QWidget* parent = nullptr);

    QString message() const { return message_; }
    const InteractiveResponse& responses() const { return responses_; }
    QAbstractButton* continueButton() const { return continue_; }
    QAbstractButton* skipButton() const { return skip_; }
    // The questions' scroll area (the buttons lie under it).
    FittedScroll* scrollArea() const { return scroll_; }
    const QList<InteractiveElement>& elements() const { return elements_; }
    // The text of the reply that carried the questions; the card shows nothing of it.
    void setMessage(const QString& message) { message_ = message; }
    QPainterPath shadowShape() const override;
    Shadow castShadow() const override;
    // The card's own texts (Skip, Continue and its name) in the language setting, now and as it
    // changes; without this they stay English, as on the English-only onboarding.
    void followLanguage();

    int naturalHeight() const override;
    int leastHeight() const override;
    void setHeightLimit(int height) override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void retranslate();
    // The height of the button bar with the gap above it and the inset below.
    int buttonBarHeight() const;

    QString message_;
    QList<InteractiveElement> elements_;
    std::function<void(const InteractiveResponse&)> onSubmit_;
    std::function<void()> onSkip_;
    InteractiveResponse responses_;
    QWidget* body_ = nullptr;
    FittedScroll* scroll_ = nullptr;
    QWidget* buttonBar_ = nullptr;
    QAbstractButton* continue_ = nullptr;
    QAbstractButton* skip_ = nullptr;
    QLabel* skipLabel_ = nullptr;
    QLabel* continueLabel_ = nullptr;
    bool followsLanguage_ = false;
};

} // namespace zered
