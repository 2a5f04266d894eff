#include "mainwindow/AlertConfirmer.h"

#include "design/Color.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace zered {

namespace {

constexpr auto kIndexProperty = "alertButtonIndex";
constexpr int kMinimumWidth = 340;

QMessageBox::ButtonRole boxRole(Alert::Role role)
{
    switch (role) {
    case Alert::Role::cancel:
        return QMessageBox::RejectRole;
    case Alert::Role::destructive:
        return QMessageBox::DestructiveRole;
    case Alert::Role::normal:
        break;
    }
    return QMessageBox::AcceptRole;
}

class MessageBoxConfirmer final : public AlertConfirmer
{
public:
    void present(QWidget* over, const Alert& alert, Answer answered) override
    {
        auto* box = new QMessageBox(over);
        box->setObjectName(QStringLiteral("alert"));
        box->setWindowTitle(alert.title);
        box->setText(alert.title);
        box->setInformativeText(alert.message);
        box->setIcon(QMessageBox::NoIcon);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        // The title stands out as the platform's alerts show it; the message is shown as written
        // (it may carry a server's error text, which is no markup).
        if (auto* title = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            QFont bold = title->font();
            bold.setBold(true);
            title->setFont(bold);
            title->setTextFormat(Qt::PlainText);
        }
        if (auto* message = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            message->setTextFormat(Qt::PlainText);
        if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
            grid->addItem(
                new QSpacerItem(kMinimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                grid->rowCount(), 0, 1, grid->columnCount());
        QPushButton* cancel = nullptr;
        QPushButton* action = nullptr;
        QPushButton* last = nullptr;
        bool destructive = false;
        for (int i = 0; i < alert.buttons.size(); ++i) {
            const Alert::Button& b = alert.buttons[i];
            QPushButton* button = box->addButton(b.text, boxRole(b.role));
            button->setProperty(kIndexProperty, i);
            if (b.role == Alert::Role::cancel)
                cancel = button;
            else
                action = button;
            if (b.role == Alert::Role::destructive) {
                destructive = true;
                QPalette red = button->palette();
                red.setColor(QPalette::ButtonText, Color::systemRed());
                button->setPalette(red);
            }
            last = button;
        }
        // Return presses the action, as alerts do, unless the action destroys something: one key
        // press must not delete an account.
        if (destructive && cancel)
            box->setDefaultButton(cancel);
        else if (action)
            box->setDefaultButton(action);
        box->setEscapeButton(cancel ? cancel : last);
        QObject::connect(box, &QMessageBox::finished, box, [box, answered = std::move(answered)] {
            QAbstractButton* pressed = box->clickedButton();
            if (pressed && answered)
                answered(pressed->property(kIndexProperty).toInt());
        });
        box->open();
    }
};

} // namespace

AlertConfirmer& AlertConfirmer::messageBoxes()
{
    static MessageBoxConfirmer confirmer;
    return confirmer;
}

} // namespace zered
