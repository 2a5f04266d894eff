#pragma once

#include "design/Shadow.h"
#include "model/InteractiveElement.h"
#include "model/InteractiveResponse.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace zered {

// The clarifying-question card: one answer row per question of the workflow's form, then Skip
// and Continue. It owns the answers while it is shown and knows nothing of the network:
// Continue hands the answers to onSubmit, Skip calls onSkip.
class FloatingQuestionCard : public QWidget, public ShadowCaster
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
    QScrollArea* scrollArea() const { return scroll_; }
    const QList<InteractiveElement>& elements() const { return elements_; }
    // The text of the reply that carried the questions; the card shows nothing of it.
    void setMessage(const QString& message) { message_ = message; }
    QPainterPath shadowShape() const override;
    Shadow castShadow() const override;
    // The card's own texts (Skip, Continue and its name) in the language setting, now and as it
    // changes; without this they stay English, as on the English-only onboarding.
    void followLanguage();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void retranslate();

    QString message_;
    QList<InteractiveElement> elements_;
    std::function<void(const InteractiveResponse&)> onSubmit_;
    std::function<void()> onSkip_;
    InteractiveResponse responses_;
    QScrollArea* scroll_ = nullptr;
    QAbstractButton* continue_ = nullptr;
    QAbstractButton* skip_ = nullptr;
    QLabel* skipLabel_ = nullptr;
    QLabel* continueLabel_ = nullptr;
    bool followsLanguage_ = false;
};

} // namespace zered
