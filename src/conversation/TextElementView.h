#pragma once

#include "conversation/FormElementView.h"

class QLineEdit;

namespace zered {

// A free-text question: its label over a rounded field. No card.
class TextElementView : public FormElementView
{
    Q_OBJECT
public:
    TextElementView(const InteractiveElement& element, Binding<QString> text, bool isDisabled,
                    QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }
    void refresh() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Binding<QString> text_;
    QWidget* frame_;
    QLineEdit* field_;
};

} // namespace zered
