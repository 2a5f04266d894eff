#pragma once

#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace zered {

// The step sidebar of the onboarding pages: the product's mark and name at the top, the six
// named steps at the bottom with the current one in pink, the done ones ticked on dark circles
// and the upcoming ones as grey rings. It is drawn anew with each page and has no state.
class OBSidebar : public QWidget
{
    Q_OBJECT
public:
    struct SStep
    {
        int id = 0;
        QString label;
    };
    enum class Indicator { Done, Current, Upcoming };

    static constexpr int kWidth = 196;
    // The six steps every page passes.
    static const QList<SStep>& standardSteps();

    explicit OBSidebar(int currentStep, QList<SStep> steps = standardSteps(),
                       QWidget* parent = nullptr);

    int currentStep() const { return currentStep_; }
    Indicator indicator(int id) const;
    // Where the indicator circle of a step is drawn (empty for an unknown id).
    QRectF indicatorRect(int id) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal listTop() const;

    int currentStep_;
    QList<SStep> steps_;
    QPixmap logo_;
};

} // namespace zered
