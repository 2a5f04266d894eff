#include "mainwindow/AlertConfirmer.h"
#include "design/Color.h"

#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using namespace zered;

namespace {
using Buttons = QList<Alert::Button>;
} // namespace

class AlertConfirmerTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QWidget> window;

    // Shows the alert over the window and answers it with the key; the index of the button pressed.
    int answer(const Alert& alert, Qt::Key key)
    {
        QList<int> answers;
        AlertConfirmer::messageBoxes().present(window.get(), alert,
                                               [&answers](int i) { answers.append(i); });
        auto* box = window->findChild<QMessageBox*>();
        if (!box || !QTest::qWaitForWindowExposed(box))
            return -2;
        QTest::keyClick(box, key);
        if (!QTest::qWaitFor([&] { return !answers.isEmpty(); }))
            return -3;
        // The box deletes itself once closed; the next alert must not find this one.
        const QPointer<QMessageBox> gone(box);
        if (!QTest::qWaitFor([&] { return !gone; }))
            return -4;
        return answers.size() == 1 ? answers.first() : -1;
    }

private Q_SLOTS:
    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(600, 400);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() { window.reset(); }

    // Return presses the action, unless the action destroys something; Escape always cancels.
    void keysPressTheSafeButton_data()
    {
        QTest::addColumn<Buttons>("buttons");
        QTest::addColumn<int>("onReturn");
        QTest::addColumn<int>("onEscape");
        QTest::newRow("delete account")
            << Buttons{{"Cancel", Alert::Role::cancel}, {"Delete", Alert::Role::destructive}} << 0
            << 0;
        QTest::newRow("destructive first")
            << Buttons{{"Delete", Alert::Role::destructive}, {"Cancel", Alert::Role::cancel}} << 1
            << 1;
        QTest::newRow("send link")
            << Buttons{{"Cancel", Alert::Role::cancel}, {"Send link", Alert::Role::normal}} << 1
            << 0;
        QTest::newRow("OK only") << Buttons{{"OK", Alert::Role::cancel}} << 0 << 0;
    }

    void keysPressTheSafeButton()
    {
        QFETCH(Buttons, buttons);
        QFETCH(int, onReturn);
        QFETCH(int, onEscape);
        const Alert alert{QStringLiteral("Delete account"),
                          QStringLiteral("This action is irreversible."), buttons};
        QCOMPARE(answer(alert, Qt::Key_Escape), onEscape);
        QCOMPARE(answer(alert, Qt::Key_Return), onReturn);
    }

    // The destructive button says so in red; the others keep the platform's text colour.
    void destructiveButtonIsRed()
    {
        const Alert alert{QStringLiteral("Delete account"),
                          QString(),
                          {{"Cancel", Alert::Role::cancel}, {"Delete", Alert::Role::destructive}}};
        AlertConfirmer::messageBoxes().present(window.get(), alert, {});
        auto* box = window->findChild<QMessageBox*>();
        QVERIFY(box);
        QPushButton* cancel = nullptr;
        QPushButton* remove = nullptr;
        for (QAbstractButton* b : box->buttons())
            (b->text() == "Delete" ? remove : cancel) = qobject_cast<QPushButton*>(b);
        QVERIFY(cancel && remove);
        QCOMPARE(remove->palette().color(QPalette::ButtonText), Color::systemRed());
        QVERIFY(cancel->palette().color(QPalette::ButtonText) != Color::systemRed());
        QVERIFY(cancel->isDefault());
        QVERIFY(!remove->isDefault());
        box->reject();
    }
};

QTEST_MAIN(AlertConfirmerTest)
#include "AlertConfirmerTest.moc"
