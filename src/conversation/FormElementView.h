#pragma once

#include "model/InteractiveElement.h"

#include <QWidget>

#include <functional>

class QPainter;
class QVBoxLayout;

namespace zered {

class StyledTextView;

// The two ends of a form answer: the element views read and write their answer only through
// it, and the form decides what a write does.
template <class T>
struct Binding
{
    std::function<T()> get;
    std::function<void(const T&)> set;
};

// What the five element views share: the question label, the card drawn behind the toggle,
// slider and choice views, and the form's lock. A locked view is a disabled widget, so no
// input reaches its binding; it turns grey.
class FormElementView : public QWidget
{
    Q_OBJECT
public:
    const InteractiveElement& element() const { return element_; }
    bool isDisabled() const { return !isEnabled(); }
    // Shows the answer the binding holds now (the form calls it after every change: two
    // elements with the same id share one answer).
    virtual void refresh() = 0;

    static constexpr QMargins cardMargins() { return {16, 14, 16, 14}; }
    // The card's rounded plate and border (also the text field's, with its own radius).
    static void paintCard(QPainter& painter, const QRectF& rect, qreal radius, bool locked);

protected:
    FormElementView(const InteractiveElement& element, bool isDisabled, bool hasCard,
                    QWidget* parent);
    // The element's label in its style; `maximumLines` 0 lets it wrap freely.
    StyledTextView* questionLabel(int maximumLines = 0);
    // The card's content as a column 10 points apart (slider and choice views).
    QVBoxLayout* cardColumn();
    // Called when the lock changes, after the label took its colour.
    virtual void lockChanged() {}

    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    InteractiveElement element_;
    bool hasCard_;
    StyledTextView* label_ = nullptr;
};

} // namespace zered
