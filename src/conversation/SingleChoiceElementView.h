#pragma once

#include "conversation/FormElementView.h"

#include <QAbstractButton>
#include <optional>

namespace zered {

class Tween;

// An option of a single choice: its text on a rounded chip, pink when selected; a radio button to
// a screen reader.
class ChoiceChip : public QAbstractButton
{
    Q_OBJECT
public:
    ChoiceChip(const QString& option, QWidget* parent = nullptr);
    QString option() const { return option_; }
    bool isSelected() const;
    void setSelected(bool selected, bool animated);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont chipFont() const;
    // Not the button's text: that would read "&" as a keyboard mnemonic.
    QString option_;
    Tween* selection_;
};

// A question with one answer among its options, shown as wrapping chips.
class SingleChoiceElementView : public FormElementView
{
    Q_OBJECT
public:
    SingleChoiceElementView(const InteractiveElement& element,
                            Binding<std::optional<QString>> selected, bool isDisabled,
                            QWidget* parent = nullptr);
    // Picks an option; picking the selected one keeps it (no chip clears the answer).
    void select(const QString& option);
    QList<ChoiceChip*> chips() const { return chips_; }
    void refresh() override;

private:
    void showAnswer(bool animated);

    Binding<std::optional<QString>> selected_;
    QList<ChoiceChip*> chips_;
};

} // namespace zered
