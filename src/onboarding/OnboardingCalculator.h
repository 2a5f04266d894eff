#pragma once

#include <QSlider>
#include <QWidget>

#include <functional>

namespace zered {

class OBHoursFigure;
class OnboardingViewModel;
class FadingText;
class TextView;
class PillButton;

// A slider over whole steps of a range (5 to 80 by 1, 10 to 200 by 5), tinted pink: the value it
// reports is always one of the steps, and a screen reader is told that value, not the step's
// index.
class OBStepSlider : public QSlider
{
    Q_OBJECT
public:
    OBStepSlider(int minimum, int maximum, int step, QWidget* parent = nullptr);
    int stepValue() const;
    void setStepValue(int value);
    // How a value is written beside the slider ("$55/hr"), for a screen reader as well; the
    // number alone by default.
    void setValueText(std::function<QString(int)> text);
    QString valueText(int value) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void stepValueChanged(int value);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int indexAt(qreal x) const;
    int indexOf(int value) const;

    int minimum_;
    int step_;
    std::function<QString(int)> valueText_;
};

// The savings calculator: the time the guided prompt took beside a manual baseline, two sliders
// (prompts a day, hourly rate) and the hours and money they save, recomputed as the sliders move.
class OnboardingCalculator : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingCalculator(OnboardingViewModel& vm, QWidget* parent = nullptr);

    bool showsComparison() const;
    QString measuredTime() const;
    QString hoursText() const;
    QString moneyText() const;
    QString moneyCaption() const;
    QString formulaText() const;
    OBStepSlider* promptsSlider() const { return prompts_; }
    OBStepSlider* rateSlider() const { return rate_; }
    PillButton* forwardButton() const { return forward_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* buildComparison();
    QWidget* buildSuccessRow();
    QWidget* buildSavingsCard();
    QWidget* sliderBlock(const QString& name, OBStepSlider* slider, FadingText*& value,
                         const QString& lower, const QString& upper);
    void updateFigures(bool animated);

    OnboardingViewModel& vm_;
    QWidget* comparison_ = nullptr;
    QWidget* success_ = nullptr;
    TextView* measured_ = nullptr;
    OBStepSlider* prompts_ = nullptr;
    OBStepSlider* rate_ = nullptr;
    FadingText* promptsValue_ = nullptr;
    FadingText* rateValue_ = nullptr;
    OBHoursFigure* hours_ = nullptr;
    TextView* formula_ = nullptr;
    FadingText* money_ = nullptr;
    TextView* moneyCaption_ = nullptr;
    FadingText* promptsFigure_ = nullptr;
    PillButton* forward_ = nullptr;
};

} // namespace zered
