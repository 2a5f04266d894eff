#pragma once

#include "conversation/FormElementView.h"
#include "design/FormSlider.h"
#include "model/SliderRange.h"

class QLabel;

namespace zered {

class ValueBadge;

// A number question: its label with the current value on a badge, a slider over the element's
// range in its steps, and the two bounds below.
class SliderElementView : public FormElementView
{
    Q_OBJECT
public:
    SliderElementView(const InteractiveElement& element, Binding<double> value, bool isDisabled,
                      QWidget* parent = nullptr);

    // "1.5k €": thousands as "k" with one decimal when needed, else the value with one decimal
    // when needed; then the unit. Never in the process locale.
    static QString formattedValue(double value, const QString& unit);
    // A bound never shows decimals: "2k €", "999".
    static QString formatRangeLabel(double bound, const QString& unit);

    FormSlider* slider() const { return slider_; }
    QString valueText() const;
    QString lowerText() const;
    QString upperText() const;
    void refresh() override;

protected:
    void lockChanged() override;

private:
    Binding<double> value_;
    SliderRange range_;
    QString unit_;
    ValueBadge* badge_;
    FormSlider* slider_;
    QLabel* lower_;
    QLabel* upper_;
};

} // namespace zered
