#include "conversation/MultiChoiceElementView.h"

#include "conversation/CheckCircle.h"
#include "design/ButtonAccessible.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/StyledTextView.h"
#include "design/Tween.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace zered {

namespace {
class CheckMark : public QWidget
{
public:
    CheckMark(const Tween& selection, QWidget* parent)
        : QWidget(parent)
        , selection_(selection)
    {
        setFixedSize(22, 22);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (!isEnabled())
            p.setOpacity(0.5);
        paintCheckCircle(p, QRectF(rect()), selection_.value(), 11);
    }

private:
    const Tween& selection_;
};
} // namespace

ChoiceRow::ChoiceRow(const QString& option, QWidget* parent)
    : QAbstractButton(parent)
    , option_(option)
    , selection_(new Tween(0, this))
{
    ButtonAccessible::setCheckable(this);
    setAccessibleName(option);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    check_ = new CheckMark(*selection_, this);
    row->addWidget(check_, 0, Qt::AlignVCenter);
    label_ = new StyledTextView(this);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setTextFont(Fonts::system(14));
    label_->setPlainText(option);
    row->addWidget(label_, 1, Qt::AlignVCenter);
    connect(selection_, &Tween::changed, this, [this] {
        update();
        check_->update();
    });
    restyle();
}

bool ChoiceRow::isSelected() const
{
    return selection_->target() == 1.0;
}

void ChoiceRow::setSelected(bool selected, bool animated)
{
    // The button's checked state tells assistive technology what the row shows.
    const QSignalBlocker quiet(this);
    setChecked(selected);
    if (selected == isSelected())
        return;
    selection_->moveTo(selected ? 1 : 0,
                       animated ? std::optional(Curve::easeInOut(0.15)) : std::nullopt);
    restyle();
}

bool ChoiceRow::isStruckThrough() const
{
    return label_->strikeOut();
}

void ChoiceRow::restyle()
{
    const bool locked = !isEnabled();
    const QColor text = locked ? Color::zeredTextSecondary() : Color::zeredTextPrimary();
    label_->setTextColor(locked ? Color::withOpacity(text, 0.5) : text);
    label_->setStrikeOut(locked && isSelected());
}

void ChoiceRow::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        restyle();
}

void ChoiceRow::paintEvent(QPaintEvent*)
{
    const double t = selection_->value();
    if (t <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);
    p.fillPath(Glass::roundedRect(QRectF(rect()), 10),
               Color::withOpacity(Color::zeredPinkAlias(), 0.04 * t));
}

MultiChoiceElementView::MultiChoiceElementView(const InteractiveElement& element,
                                               Binding<QStringList> selected, bool isDisabled,
                                               QWidget* parent)
    : FormElementView(element, isDisabled, true, parent)
    , selected_(std::move(selected))
{
    QVBoxLayout* column = cardColumn();
    column->addWidget(questionLabel());
    const QStringList options = element.options.value_or(QStringList());
    if (!options.isEmpty()) {
        auto* list = new QVBoxLayout;
        list->setSpacing(2);
        for (const QString& option : options) {
            auto* row = new ChoiceRow(option, this);
            list->addWidget(row);
            rows_.append(row);
            connect(row, &ChoiceRow::clicked, this, [this, option] { toggle(option); });
        }
        column->addLayout(list);
    }
    showAnswer(false);
}

void MultiChoiceElementView::toggle(const QString& option)
{
    if (isDisabled())
        return;
    QStringList selected = selected_.get();
    if (selected.contains(option))
        selected.removeAll(option);
    else
        selected.append(option);
    selected_.set(selected);
}

void MultiChoiceElementView::refresh()
{
    showAnswer(true);
}

void MultiChoiceElementView::showAnswer(bool animated)
{
    const QStringList selected = selected_.get();
    for (ChoiceRow* row : rows_)
        row->setSelected(selected.contains(row->option()), animated);
}

} // namespace zered
