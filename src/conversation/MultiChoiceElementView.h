#pragma once

#include "conversation/FormElementView.h"

#include <QAbstractButton>

namespace zered {

class Tween;
class StyledTextView;

// An option of a multiple choice: a round tick and the option's text on a row that takes clicks
// anywhere.
class ChoiceRow : public QAbstractButton
{
    Q_OBJECT
public:
    ChoiceRow(const QString& option, QWidget* parent = nullptr);
    QString option() const { return option_; }
    bool isSelected() const;
    void setSelected(bool selected, bool animated);
    // What the row shows: struck through when locked and selected.
    bool isStruckThrough() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;
    // A click reports itself; the view's binding decides whether the row shows selected.
    void nextCheckState() override {}

private:
    void restyle();
    QString option_;
    Tween* selection_;
    QWidget* check_;
    StyledTextView* label_;
};

// A question with any number of answers among its options, one row each. The answer lists the
// options in the order they were picked.
class MultiChoiceElementView : public FormElementView
{
    Q_OBJECT
public:
    MultiChoiceElementView(const InteractiveElement& element, Binding<QStringList> selected,
                           bool isDisabled, QWidget* parent = nullptr);
    // Unpicks an option (every occurrence) or appends it.
    void toggle(const QString& option);
    QList<ChoiceRow*> rows() const { return rows_; }
    void refresh() override;

private:
    void showAnswer(bool animated);

    Binding<QStringList> selected_;
    QList<ChoiceRow*> rows_;
};

} // namespace zered
