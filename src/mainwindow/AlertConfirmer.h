#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace zered {

// One alert as the pages describe it: a title, a message and its buttons in order.
struct Alert
{
    enum class Role { normal, cancel, destructive };
    struct Button
    {
        QString text;
        Role role = Role::normal;
    };

    QString title;
    QString message;
    QList<Button> buttons;
};

// Shows alerts without blocking the event loop and reports which button dismissed each. The
// application uses message boxes; tests answer the alerts themselves.
class AlertConfirmer
{
public:
    using Answer = std::function<void(int buttonIndex)>;

    virtual ~AlertConfirmer() = default;
    // `answered` runs once, with the index of the pressed button; Escape and closing the alert
    // press its cancel button. Nothing runs when `over` goes away first.
    virtual void present(QWidget* over, const Alert& alert, Answer answered) = 0;

    // Window-modal message boxes.
    static AlertConfirmer& messageBoxes();
};

} // namespace zered
