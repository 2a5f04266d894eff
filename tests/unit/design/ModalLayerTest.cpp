// A modal layer and the popups its card opens: Escape closes what is on top, one at a time.
#include "design/ModalLayer.h"
#include "design/Motion.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace zered;

class ModalLayerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Motion::setEnabled(false); }

    // Escape pressed in a popup opened from the card (a menu of the card's, which the keyboard
    // is in) closes that popup alone; the layer stays and the next Escape asks for its dismissal.
    void escapeInAPopupOfTheCardClosesOnlyThePopup()
    {
        QWidget window;
        window.resize(600, 500);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* layer = new ModalLayer(&window);
        layer->setCardSize(QSizeF(300, 200));
        auto* opener = new QPushButton(QStringLiteral("Change"), layer->card());
        QSignalSpy dismissed(layer, &ModalLayer::dismissRequested);
        layer->show();
        opener->setFocus(Qt::TabFocusReason);

        auto* popup = new QWidget(layer->card(), Qt::Popup);
        auto* entry = new QPushButton(QStringLiteral("No folder"), popup);
        popup->show();
        entry->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::activePopupWidget(), popup);
        QCOMPARE(QApplication::focusWidget(), entry);

        QTest::keyClick(entry, Qt::Key_Escape);
        QVERIFY(!popup->isVisible());
        QCOMPARE(dismissed.count(), 0);
        QVERIFY(layer->isVisible());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(dismissed.count(), 1);
    }
};

QTEST_MAIN(ModalLayerTest)
#include "ModalLayerTest.moc"
