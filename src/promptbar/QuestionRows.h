#pragma once

#include "model/InteractiveElement.h"
#include "model/InteractiveResponse.h"
#include "model/SliderRange.h"

#include <QAbstractButton>
#include <QColor>
#include <QSet>
#include <QWidget>

class QLabel;
class QLineEdit;
class QSlider;

namespace zered {

// Colours of the question card and its rows.
namespace QuestionColors {
QColor rowFill();     // "#1A1040"
QColor cardStroke();  // pink at 0.22
QColor accent();      // pink
QColor text();        // white
QColor textSoft();    // white at 0.85
QColor fieldFill();   // white at 0.07
QColor fieldStroke(); // white at 0.18
} // namespace QuestionColors

// A switch-style toggle drawn like the platform's, tinted with the accent when on.
class SwitchToggle : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SwitchToggle(const QColor& tint, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {38, 22}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor tint_;
};

// A chip of a choice row: its option text on a capsule, brand gradient when selected.
class QuestionChip : public QAbstractButton
{
    Q_OBJECT
public:
    QuestionChip(const QString& option, bool showsCheckmark, QWidget* parent = nullptr);
    QString option() const { return option_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont font() const;
    QString option_;
    bool showsCheckmark_;
    bool selected_ = false;
};

// Each row shows one question and writes its answer into the card's answers (held by the card,
// which outlives its rows) under the element's id, whenever the answer changes. Rows start
// blank: they never read answers back.
class QToggleRow : public QWidget
{
    Q_OBJECT
public:
    QToggleRow(const InteractiveElement& element, InteractiveResponse& responses,
               QWidget* parent = nullptr);
    SwitchToggle* toggle() const { return switch_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    InteractiveElement element_;
    InteractiveResponse& responses_;
    SwitchToggle* switch_;
};

class QChoiceRow : public QWidget
{
    Q_OBJECT
public:
    QChoiceRow(const InteractiveElement& element, InteractiveResponse& responses,
               QWidget* parent = nullptr);
    QList<QuestionChip*> chips() const { return chips_; }
    std::optional<QString> selected() const { return selected_; }

private:
    void choose(const QString& option);
    InteractiveElement element_;
    InteractiveResponse& responses_;
    std::optional<QString> selected_;
    QList<QuestionChip*> chips_;
};

class QMultiChoiceRow : public QWidget
{
    Q_OBJECT
public:
    QMultiChoiceRow(const InteractiveElement& element, InteractiveResponse& responses,
                    QWidget* parent = nullptr);
    QList<QuestionChip*> chips() const { return chips_; }

private:
    void toggle(const QString& option);
    InteractiveElement element_;
    InteractiveResponse& responses_;
    QSet<QString> selected_;
    QList<QuestionChip*> chips_;
};

class QSliderRow : public QWidget
{
    Q_OBJECT
public:
    // Reversed bounds swapped, a step that is not a positive number taken as 1.
    using Range = SliderRange;
    static Range rangeFor(const InteractiveElement& element);
    // "%.1f" when the value has a fractional part, else "%.0f".
    static QString formattedValue(double value);

    QSliderRow(const InteractiveElement& element, InteractiveResponse& responses,
               QWidget* parent = nullptr);
    double value() const { return value_; }
    QSlider* slider() const { return slider_; }
    QString valueText() const;

private:
    void setValue(double value);
    InteractiveElement element_;
    InteractiveResponse& responses_;
    Range range_;
    double value_ = 0;
    QSlider* slider_;
    QLabel* valueLabel_;
};

class QTextRow : public QWidget
{
    Q_OBJECT
public:
    QTextRow(const InteractiveElement& element, InteractiveResponse& responses,
             QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    InteractiveElement element_;
    InteractiveResponse& responses_;
    QLineEdit* field_ = nullptr;
    QWidget* fieldFrame_ = nullptr;
    bool focused_ = false;
};

} // namespace zered
