#include "../../support/PermissionRequestFixture.h"

#include "backend/SecureValueCallback.h"
#include "conversation/PermissionAlertCard.h"
#include "conversation/PermissionAlertModifier.h"
#include "design/Accessibility.h"
#include "design/Glass.h"
#include "design/ModalLayer.h"
#include "design/Motion.h"
#include "design/StyledTextView.h"
#include "design/Transition.h"
#include "platform/Log.h"
#include "support/RecordPrinters.h"

#include <QAccessible>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::PermissionRequestFixture;
using zered::testsupport::RecordingBackend;

namespace {
const QString table = PermissionRequestFixture::table;
const QString webhook = PermissionRequestFixture::webhook;
} // namespace

class PermissionAlertModifierTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PermissionRequestFixture> f;
    RecordingBackend* backend = nullptr;
    std::unique_ptr<QWidget> content;
    QPushButton* behind = nullptr;
    PermissionAlertModifier* overlay = nullptr;

    // Files a pending request and waits until the card shows it; `settled`: and it has been on
    // the card long enough to be allowed.
    PermissionRequest request(const QString& keyName, QJsonValue reason = QJsonValue::Null,
                              bool settled = true)
    {
        const QUuid id = QUuid::createUuid();
        f->push(PermissionRequestFixture::row(keyName, "pending", PermissionRequestFixture::userA,
                                              reason, id));
        [&] { QTRY_VERIFY(overlay->shownRequest() && overlay->shownRequest()->id == id); }();
        if (settled)
            endAllowDelay();
        return *overlay->shownRequest();
    }

    // The moment a new request waits before it can be allowed, ended now instead of waited for.
    void endAllowDelay()
    {
        auto* delay = overlay->findChild<QTimer*>(QStringLiteral("allowDelay"));
        QVERIFY(delay);
        QVERIFY(delay->isActive());
        QMetaObject::invokeMethod(delay, "timeout");
        QVERIFY(!delay->isActive());
    }

    // The button's rectangle in the content's coordinates.
    QRect inContent(const QWidget* w) const
    {
        return QRect(w->mapTo(content.get(), QPoint(0, 0)), w->size());
    }

    PermissionAlertCard* card() const { return overlay->card(); }
    // Lines one of the card's texts takes at the width it was given.
    int lines(const char* name) const
    {
        const auto* text = card()->findChild<StyledTextView*>(QLatin1String(name));
        return text->lineCount(text->width());
    }
    // How far the card's centre lies from the content's (rounding gives half a pixel).
    QPointF offCentre() const
    {
        return QRectF(card()->cardRect().translated(card()->pos())).center() -
               QRectF(content->rect()).center();
    }
    void verifyCentred() const
    {
        QVERIFY2(qAbs(offCentre().x()) <= 0.5 && qAbs(offCentre().y()) <= 0.5,
                 qPrintable(QStringLiteral("%1, %2").arg(offCentre().x()).arg(offCentre().y())));
    }
    bool cardShown() const { return overlay->isVisible() && card()->isVisible(); }

private Q_SLOTS:
    void initTestCase() { Motion::setEnabled(false); }

    void init()
    {
        f = std::make_unique<PermissionRequestFixture>();
        QVERIFY(f->start());
        backend = &f->backend;
        backend->script("POST", webhook, 200, QJsonObject{{"status", "received"}});

        content = std::make_unique<QWidget>();
        content->resize(800, 600);
        auto* layout = new QVBoxLayout(content.get());
        behind = new QPushButton(QStringLiteral("Behind"), content.get());
        behind->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(behind);
        overlay = new PermissionAlertModifier(content.get(), *f->service);
        content->show();
        QVERIFY(QTest::qWaitForWindowExposed(content.get()));
        awaitTask(f->service->startListening(PermissionRequestFixture::userA));
    }

    void cleanup()
    {
        Motion::setEnabled(false);
        content.reset();
        f.reset();
    }

    // Most sessions see no request: the card is built with the first, not with the window, and
    // laid out then at the content's size, whatever sizes came before.
    void hiddenUntilARequestArrives()
    {
        QVERIFY(!overlay->isVisible());
        QVERIFY(!overlay->findChild<PermissionAlertCard*>());
        content->resize(700, 500);
        QTRY_COMPARE(overlay->size(), content->size());
        content->resize(800, 600);
        request("OPENAI_KEY");
        QVERIFY(cardShown());
        QCOMPARE(overlay->geometry(), content->rect());
        verifyCentred();
        QCOMPARE(card()->keyNameText(), QString("OPENAI_KEY"));
        // A short name keeps to one line in its pill (no letter wraps off the end).
        QCOMPARE(lines("keyName"), 1);
    }

    void reasonLine_data()
    {
        QTest::addColumn<QJsonValue>("reason");
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << QJsonValue(QJsonValue::Null) << "";
        QTest::newRow("empty") << QJsonValue("") << "";
        QTest::newRow("given") << QJsonValue("Deploy the \"api\"")
                               << "Reason: \"Deploy the \"api\"\"";
    }

    void reasonLine()
    {
        QFETCH(QJsonValue, reason);
        QFETCH(QString, line);
        request("GITHUB_TOKEN", reason);
        QCOMPARE(card()->isReasonShown(), !line.isEmpty());
        QCOMPARE(card()->reasonText(), line);
        // The reason is set in the desktop's monospace face. Whether fontconfig marks that face
        // fixed-pitch is the font's business (Noto Sans Mono is not marked).
        auto* text = card()->findChild<StyledTextView*>("reason");
        const QFont monospace = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        QCOMPARE(text->textFont().family(), monospace.family());
        QCOMPARE(QFontInfo(text->textFont()).family(), QFontInfo(monospace).family());
    }

    void longTextsWrapInsideTheCard_data()
    {
        QTest::addColumn<int>("contentWidth");
        QTest::addColumn<int>("cardWidth");
        QTest::newRow("wide window") << 800 << 340;
        QTest::newRow("narrow window") << 300 << 300;
    }

    void longTextsWrapInsideTheCard()
    {
        QFETCH(int, contentWidth);
        QFETCH(int, cardWidth);
        content->resize(contentWidth, 700);
        request(QString(120, QLatin1Char('K')), QString(300, QLatin1Char('r')));
        const QRect cardRect = card()->cardRect();
        QCOMPARE(cardRect.width(), cardWidth);
        QVERIFY(lines("keyName") > 1);
        QVERIFY(lines("reason") > 1);
        // What shows of each child (texts past a few lines scroll) lies on the card.
        for (QWidget* child : card()->findChildren<QWidget*>()) {
            // A hidden line has no place of its own.
            if (!child->isVisibleTo(card()))
                continue;
            const QRect r = child->visibleRegion().boundingRect().translated(
                child->mapTo(card(), QPoint(0, 0)));
            QVERIFY2(r.isEmpty() || cardRect.contains(r),
                     qPrintable(child->metaObject()->className()));
        }
        // A newer request with short texts takes the card over at its own height.
        const int tall = card()->height();
        request("SHORT");
        QVERIFY(card()->height() < tall);
        verifyCentred();
    }

    // Whatever the texts hold, the card and both its buttons stay inside the window, the texts
    // keep to a few lines' room and the rest of them is reached by scrolling.
    void hugeTextsKeepTheButtonsInView_data()
    {
        QTest::addColumn<int>("keyLength");
        QTest::addColumn<int>("reasonLength");
        QTest::addColumn<QSize>("contentSize");
        QTest::newRow("huge reason") << 12 << 100 * 1024 << QSize(800, 600);
        QTest::newRow("huge key name") << 20 * 1024 << 0 << QSize(800, 600);
        QTest::newRow("both, short window") << 20 * 1024 << 100 * 1024 << QSize(500, 330);
    }

    void hugeTextsKeepTheButtonsInView()
    {
        QFETCH(int, keyLength);
        QFETCH(int, reasonLength);
        QFETCH(QSize, contentSize);
        content->resize(contentSize);
        const QString reason = QStringLiteral("deploy ").repeated(reasonLength / 7);
        request(QString(keyLength, QLatin1Char('K')),
                reasonLength ? QJsonValue(reason) : QJsonValue::Null, false);
        const QRect cardInContent = card()->cardRect().translated(card()->pos());
        QVERIFY(content->rect().contains(cardInContent));
        for (const QWidget* button : {static_cast<QWidget*>(card()->denyButton()),
                                      static_cast<QWidget*>(card()->allowButton())}) {
            QVERIFY(button->isVisible());
            QVERIFY2(cardInContent.contains(inContent(button)),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                    .arg(button->accessibleName())
                                    .arg(inContent(button).x())
                                    .arg(inContent(button).y())
                                    .arg(button->width())
                                    .arg(button->height())));
        }
        // Nothing is cut off: the whole text is there to scroll to.
        QCOMPARE(card()->keyNameText().size(), keyLength);
        if (reasonLength)
            QVERIFY(card()->reasonText().contains(reason));
        auto* details = card()->findChild<QScrollArea*>(QStringLiteral("details"));
        QVERIFY(details);
        QVERIFY(details->verticalScrollBar()->maximum() > 0);

        // Allow still answers the request it shows.
        f->keyring.add(QString(keyLength, QLatin1Char('K')), "value");
        endAllowDelay();
        f->acceptUpdates();
        QTest::mouseClick(card()->allowButton(), Qt::LeftButton);
        QTRY_VERIFY(!overlay->isVisible());
        QCOMPARE(backend->requestsTo("PATCH", table).first().json().toObject().value("status"),
                 QJsonValue("granted"));
    }

    // A newer request takes the card over under the pointer: a click at once, meant for the
    // request read before, allows nothing; once it has been on the card a moment, Allow answers
    // the newer request.
    void swappedRequestIsNotAnsweredAtOnce_data()
    {
        QTest::addColumn<bool>("thenAllow");
        QTest::newRow("then denied") << false;
        QTest::newRow("then allowed") << true;
    }

    // A newer request takes the card over in place while the keyboard is on Deny: it is a new
    // card to the user, the keyboard back on the card (heard anew), and neither answer takes a
    // press for a moment.
    void swappedRequestIsNotAnsweredAtOnce()
    {
        QFETCH(bool, thenAllow);
        QApplication::setActiveWindow(content.get());
        QVERIFY(QTest::qWaitForWindowActive(content.get()));
        f->keyring.add("HARMLESS", "h");
        f->keyring.add("GITHUB_TOKEN", "ghp-secret");
        f->acceptUpdates();
        request("HARMLESS", "to say hello");
        QVERIFY(card()->allowButton()->isEnabled());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), card()->denyButton());
        const PermissionRequest newer = request("GITHUB_TOKEN", QJsonValue::Null, false);
        QCOMPARE(card()->keyNameText(), QString("GITHUB_TOKEN"));
        // The swap shows: the newer request's pill is lit and both answers are dimmed.
        QVERIFY(card()->requestHighlight() > 0);
        QVERIFY(!card()->allowButton()->isEnabled());
        QVERIFY(!card()->denyButton()->isEnabled());
        QCOMPARE(QApplication::focusWidget(), card());

        QTest::mouseClick(card()->denyButton(), Qt::LeftButton);
        QTest::keyClick(card()->denyButton(), Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::mouseClick(card()->allowButton(), Qt::LeftButton);
        QTest::keyClick(card()->allowButton(), Qt::Key_Space);
        QVERIFY(cardShown());
        endAllowDelay();
        QVERIFY(card()->allowButton()->isEnabled());
        QTest::mouseClick(thenAllow ? card()->allowButton() : card()->denyButton(), Qt::LeftButton);
        QTRY_VERIFY(!overlay->isVisible());
        // One answer went out, the one given after the moment, for the newer request.
        const auto patches = backend->requestsTo("PATCH", table);
        QCOMPARE(patches.size(), 1);
        QCOMPARE(patches.first().json().toObject().value("status"),
                 QJsonValue(thenAllow ? "granted" : "denied"));
        QCOMPARE(patches.first().queryValue("id").toLower(),
                 "eq." + newer.id.toString(QUuid::WithoutBraces));
        if (thenAllow) {
            QTRY_COMPARE(backend->requestsTo("POST", webhook).size(), 1);
            const QJsonObject sent = backend->requestsTo("POST", webhook).first().json().toObject();
            QCOMPARE(sent.value("keyName"), QJsonValue("GITHUB_TOKEN"));
            QCOMPARE(sent.value("permissionRequestId"),
                     QJsonValue(newer.id.toString(QUuid::WithoutBraces)));
        } else {
            QCOMPARE(f->keyring.reads, 0);
        }
    }

    void allow()
    {
        f->keyring.add("OPENAI_KEY", "sk-live-1");
        f->keyring.add("OTHER", "x");
        f->acceptUpdates();
        LogCapture log;
        const PermissionRequest shown = request("OPENAI_KEY", "to deploy");

        QTest::mouseClick(card()->allowButton(), Qt::LeftButton);
        QTRY_VERIFY(!overlay->isVisible());
        QCOMPARE(backend->requestsTo("PATCH", table).first().json().toObject().value("status"),
                 QJsonValue("granted"));
        QTRY_COMPARE(backend->requestsTo("POST", webhook).size(), 1);
        QCOMPARE(
            backend->requestsTo("POST", webhook).first().json(),
            QJsonValue(QJsonObject{{"permissionRequestId", shown.id.toString(QUuid::WithoutBraces)},
                                   {"keyName", "OPENAI_KEY"},
                                   {"secureValue", "sk-live-1"},
                                   {"userId", "0f8fad5b-d9cb-469f-a165-70867728950e"},
                                   {"type", "coffre_fort_callback"}}));
        QTRY_COMPARE(log.countStartingWith("[PermissionAlert] Secure value successfully sent"), 1);
        QCOMPARE(card()->problemText(), QString());
        // Delivered first, then marked.
        const auto& all = backend->requests();
        const auto at = [&](const QByteArray& method) {
            return std::find_if(all.cbegin(), all.cend(),
                                [&](const auto& r) { return r.method == method; }) -
                   all.cbegin();
        };
        QVERIFY(at("POST") < at("PATCH"));
    }

    // The workflow does not take the value: the card stays up, says so, and Allow tries again;
    // the row is marked only once the value has arrived.
    void undeliveredValueKeepsTheCard_data()
    {
        QTest::addColumn<int>("status"); // -1: the connection is dropped without an answer
        QTest::addColumn<QString>("problem");
        QTest::newRow("workflow answers 500")
            << 500
            << "\"OPENAI_KEY\" could not be delivered to Rudiv UD (HTTP 500). Press Allow to try "
               "again, or Deny.";
        // The value went out and no answer came: the card does not claim it was lost.
        QTest::newRow("connection dropped")
            << -1
            << "The connection closed before Rudiv UD confirmed \"OPENAI_KEY\": it may not have "
               "arrived. Press Allow to send it again, or Deny.";
    }

    void undeliveredValueKeepsTheCard()
    {
        QFETCH(int, status);
        QFETCH(QString, problem);
        f->keyring.add("OPENAI_KEY", "sk-live-1");
        f->acceptUpdates();
        RecordingBackend::Reply failed;
        failed.status = std::max(status, 200);
        failed.drop = status < 0;
        failed.hold = status > 0;
        backend->unscript("POST", webhook);
        backend->script("POST", webhook, failed);
        backend->script("POST", webhook, 200, QJsonObject{});
        request("OPENAI_KEY");

        QTest::mouseClick(card()->allowButton(), Qt::LeftButton);
        if (failed.hold) {
            // On its way: the card tells so and stays.
            QTRY_COMPARE(backend->requestsTo("POST", webhook).size(), 1);
            QCOMPARE(card()->noticeText(), QString("Sending \"OPENAI_KEY\" to Rudiv UD…"));
            QVERIFY(cardShown());
            backend->releaseHeld();
        }
        QTRY_COMPARE(card()->problemText(), problem);
        QCOMPARE(card()->noticeText(), QString());
        QVERIFY(cardShown());
        verifyCentred();
        QTest::qWait(100);
        QCOMPARE(backend->requestsTo("POST", webhook).size(), 1);
        QCOMPARE(backend->requestsTo("PATCH", table).size(), 0);
        QCOMPARE(f->service->activeRequest()->status, PermissionStatus::Pending);

        QTest::mouseClick(card()->allowButton(), Qt::LeftButton);
        QTRY_VERIFY(!overlay->isVisible());
        QCOMPARE(backend->requestsTo("POST", webhook).size(), 2);
        QCOMPARE(backend->requestsTo("PATCH", table).size(), 1);
        QCOMPARE(backend->requestsTo("PATCH", table).first().json().toObject().value("status"),
                 QJsonValue("granted"));
    }

    // The answer could not be saved (refused, or its answer lost and the row still pending or
    // unreadable): the card says so and stays, and the same button saves it, without sending the
    // value again. A lost answer whose row reads as written closes the card as any answer does.
    void anAnswerNotSavedIsTold_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QString>("write");     // "refused", or "lost" with the row read back
        QTest::addColumn<QString>("rowStatus"); // none: the row could not be read
        QTest::addColumn<QString>("problem");   // none: the card closes
        const QString lostReason =
            QStringLiteral("The connection closed before the server answered");
        QTest::newRow("allowed, refused")
            << true << "refused" << QString()
            << "\"OPENAI_KEY\" was delivered, but your answer could not be saved (down). Press "
               "Allow to save it.";
        QTest::newRow("allowed, lost, still pending")
            << true << "lost"
            << "pending"
            << "\"OPENAI_KEY\" was delivered, but your answer could not be saved (" + lostReason +
                   "). Press Allow to save it.";
        QTest::newRow("allowed, lost, unreadable")
            << true << "lost" << QString()
            << "\"OPENAI_KEY\" was delivered, but the connection closed before your answer was "
               "confirmed: it may have been saved. Press Allow to save it.";
        QTest::newRow("allowed, lost, written") << true << "lost"
                                                << "granted" << QString();
        QTest::newRow("denied, refused")
            << false << "refused" << QString()
            << "Your answer could not be saved (down). Press Deny to try again, or Allow.";
        QTest::newRow("denied, lost, unreadable")
            << false << "lost" << QString()
            << "The connection closed before your answer was confirmed: it may have been saved. "
               "Press Deny to save it, or Allow.";
    }

    void anAnswerNotSavedIsTold()
    {
        QFETCH(bool, granted);
        QFETCH(QString, write);
        QFETCH(QString, rowStatus);
        QFETCH(QString, problem);
        f->keyring.add("OPENAI_KEY", "sk-live-1");
        RecordingBackend::Reply failed{500, R"({"message":"down"})"};
        failed.drop = write == "lost";
        backend->script("PATCH", table, failed);
        f->acceptUpdates();
        const PermissionRequest shown = request("OPENAI_KEY");
        if (rowStatus.isEmpty())
            backend->script("GET", table, 503, QJsonObject{{"message", "down"}});
        else
            backend->script("GET", table, 200,
                            QJsonArray{PermissionRequestFixture::row(
                                "OPENAI_KEY", rowStatus, PermissionRequestFixture::userA,
                                QJsonValue::Null, shown.id)});
        QAbstractButton* button = granted ? card()->allowButton() : card()->denyButton();
        QTest::mouseClick(button, Qt::LeftButton);
        if (problem.isEmpty()) {
            QTRY_VERIFY(!overlay->isVisible());
            QCOMPARE(backend->requestsTo("PATCH", table).size(), 1);
            return;
        }
        QTRY_COMPARE(card()->problemText(), problem);
        QVERIFY(cardShown());
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(!overlay->isVisible());
        QCOMPARE(backend->requestsTo("PATCH", table).size(), 2);
        QCOMPARE(backend->requestsTo("POST", webhook).size(), granted ? 1 : 0);
    }

    // Allow without the secret in hand: nothing is written or sent, the card stays up saying
    // why, and the request can still be answered.
    void allowWithoutTheSecretKeepsTheCard_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("problem");
        QTest::newRow("keyring locked or absent")
            << true
            << "Your keyring is locked or not available. Unlock it and press Allow "
               "again, or Deny.";
        QTest::newRow("no such item")
            << false
            << "\"OPENAI_KEY\" is not in your keyring. Add it and press Allow again, "
               "or Deny.";
    }

    void allowWithoutTheSecretKeepsTheCard()
    {
        QFETCH(bool, locked);
        QFETCH(QString, problem);
        f->keyring.add("OTHER", "x");
        if (locked) {
            f->keyring.add("OPENAI_KEY", "sk-live-1");
            f->keyring.errorCode = 2;
        }
        f->acceptUpdates();
        request("OPENAI_KEY");
        const int height = card()->height();

        QTest::mouseClick(card()->allowButton(), Qt::LeftButton);
        QTRY_COMPARE(card()->problemText(), problem);
        // Read as a notification: a screen reader hears it as it appears.
        QAccessibleInterface* line = QAccessible::queryAccessibleInterface(
            card()->findChild<QWidget*>(QStringLiteral("problem")));
        QCOMPARE(line->role(), QAccessible::Notification);
        QCOMPARE(line->text(QAccessible::Name), problem);
        QCOMPARE(f->keyring.reads, 1);
        QVERIFY(cardShown());
        QVERIFY(card()->height() > height);
        verifyCentred();
        QCOMPARE(backend->requestsTo("PATCH", table).size(), 0);
        QCOMPARE(backend->requestsTo("POST", webhook).size(), 0);

        // Deny still answers it.
        QTest::mouseClick(card()->denyButton(), Qt::LeftButton);
        QTRY_VERIFY(!overlay->isVisible());
        QCOMPARE(backend->requestsTo("PATCH", table).size(), 1);
        QCOMPARE(backend->requestsTo("PATCH", table).first().json().toObject().value("status"),
                 QJsonValue("denied"));
        QCOMPARE(backend->requestsTo("POST", webhook).size(), 0);
    }

    // Once the keyring gives the secret, Allow goes through and the message goes.
    void allowAgainOnceUnlocked()
    {
        f->keyring.add("OPENAI_KEY", "sk-live-1");
        f->keyring.errorCode = 2;
        f->acceptUpdates();
        request("OPENAI_KEY");
        QTest::mouseClick(card()->allowButton(), Qt::LeftButton);
        QTRY_VERIFY(!card()->problemText().isEmpty());

        f->keyring.errorCode.reset();
        QTest::mouseClick(card()->allowButton(), Qt::LeftButton);
        QTRY_VERIFY(!overlay->isVisible());
        QTRY_COMPARE(backend->requestsTo("POST", webhook).size(), 1);
        QCOMPARE(backend->requestsTo("PATCH", table).first().json().toObject().value("status"),
                 QJsonValue("granted"));
        // A newer request starts without the message.
        request("GITHUB_TOKEN");
        QCOMPARE(card()->problemText(), QString());
    }

    void denySendsNothing()
    {
        f->keyring.add("OPENAI_KEY", "sk-live-1");
        f->acceptUpdates();
        request("OPENAI_KEY");
        QTest::mouseClick(card()->denyButton(), Qt::LeftButton);
        QTRY_VERIFY(!overlay->isVisible());
        QCOMPARE(backend->requestsTo("PATCH", table).first().json().toObject().value("status"),
                 QJsonValue("denied"));
        QTest::qWait(100);
        QCOMPARE(f->keyring.reads, 0);
        QCOMPARE(backend->requestsTo("POST", webhook).size(), 0);
    }

    void pressesWhileDecidingAreIgnored()
    {
        f->keyring.add("OPENAI_KEY", "sk-live-1");
        f->acceptUpdates(true);
        LogCapture log;
        request("OPENAI_KEY");
        QTest::mouseClick(card()->allowButton(), Qt::LeftButton);
        QTRY_COMPARE(backend->requestsTo("PATCH", table).size(), 1);
        QTest::mouseClick(card()->allowButton(), Qt::LeftButton);
        QTest::mouseClick(card()->denyButton(), Qt::LeftButton);
        QVERIFY(cardShown());

        backend->releaseHeld();
        QTRY_VERIFY(!overlay->isVisible());
        QTRY_COMPARE(backend->requestsTo("POST", webhook).size(), 1);
        QCOMPARE(backend->requestsTo("PATCH", table).size(), 1);
        QCOMPARE(backend->requestsTo("PATCH", table).first().json().toObject().value("status"),
                 QJsonValue("granted"));
    }

    void failedUpdateKeepsTheCardForAnotherPress()
    {
        backend->script("PATCH", table, 500, QJsonObject{{"message", "down"}});
        f->acceptUpdates();
        request("OPENAI_KEY");
        QTest::mouseClick(card()->denyButton(), Qt::LeftButton);
        QTRY_COMPARE(backend->requestsTo("PATCH", table).size(), 1);

        // Pressed again until the failure has come back and the press is taken: the card stays
        // up for it, and the second answer goes out once.
        QTRY_VERIFY((QTest::mouseClick(card()->denyButton(), Qt::LeftButton),
                     backend->requestsTo("PATCH", table).size() == 2));
        QTRY_VERIFY(!overlay->isVisible());
        QCOMPARE(backend->requestsTo("PATCH", table).size(), 2);
    }

    void clickBesideTheCardDoesNothing()
    {
        QSignalSpy clicked(behind, &QPushButton::clicked);
        request("OPENAI_KEY");
        QTest::mouseClick(content.get()->childAt(10, 10), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(clicked.size(), 0);
        QVERIFY(cardShown());
        QCOMPARE(backend->requestsTo("PATCH", table).size(), 0);

        // Gone, the content takes clicks again.
        awaitTask(f->service->stopListening());
        QVERIFY(!overlay->isVisible());
        QTest::mouseClick(behind, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
    }

    // Focus leaves what the card covers, Tab goes between its two buttons only, Space answers.
    void answeredFromTheKeyboard()
    {
        QApplication::setActiveWindow(content.get());
        QVERIFY(QTest::qWaitForWindowActive(content.get()));
        f->acceptUpdates();
        behind->setFocus(Qt::TabFocusReason);
        request("OPENAI_KEY");
        QVERIFY(!behind->hasFocus());
        QList<QWidget*> visited;
        for (int i = 0; i < 3; ++i) {
            QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : content.get();
            QTest::keyClick(at, Qt::Key_Tab);
            visited.append(QApplication::focusWidget());
        }
        QCOMPARE(visited, (QList<QWidget*>{card()->denyButton(), card()->allowButton(),
                                           card()->denyButton()}));
        QTest::keyClick(card()->denyButton(), Qt::Key_Space);
        QTRY_COMPARE(backend->requestsTo("PATCH", table).size(), 1);
        // Gone, the card hands focus back to what had it.
        QTRY_VERIFY(!overlay->isVisible());
        QTRY_VERIFY(behind->hasFocus());
    }

    // A screen reader hears the card as it comes: the keyboard is on it, named by its title and
    // told as an alert with what it asks for. Keys typed as it comes answer nothing; Tab goes to
    // its first answer once its answers take a press.
    void theCardIsAnnouncedAsItComes()
    {
        QApplication::setActiveWindow(content.get());
        QVERIFY(QTest::qWaitForWindowActive(content.get()));
        f->acceptUpdates();
        behind->setFocus(Qt::TabFocusReason);
        request("OPENAI_KEY", "to deploy", false);

        QCOMPARE(QApplication::focusWidget(), card());
        // (Over AT-SPI, the end-to-end test hears it come.)
        QCOMPARE(QAccessible::queryAccessibleInterface(content.get())->focusChild()->object(),
                 card());
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(card());
        QCOMPARE(heard->role(), QAccessible::AlertMessage);
        QCOMPARE(heard->text(QAccessible::Name), QString("Vodude Rure Access Request"));
        QCOMPARE(heard->text(QAccessible::Description),
                 QString("Requested: OPENAI_KEY\nReason: \"to deploy\""));
        QVERIFY(heard->state().focusable && heard->state().focused);

        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_A})
            QTest::keyClick(QApplication::focusWidget(), key);
        QTest::qWait(50);
        QVERIFY(cardShown());
        QCOMPARE(backend->requestsTo("PATCH", table).size(), 0);
        // Its answers take the keyboard once they take a press.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), card());
        endAllowDelay();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), card()->denyButton());
    }

    // The card comes over a sheet whose "Change" has the keyboard (a document's panel) and is
    // answered from the keyboard: focus goes back to "Change", Escape then closes the sheet and
    // Tab goes on from "Change", however the card leaves (animated or at once).
    void focusReturnsToTheSheetUnderTheCard_data()
    {
        QTest::addColumn<bool>("animated");
        QTest::addColumn<bool>("granted");
        QTest::newRow("denied") << false << false;
        QTest::newRow("allowed") << false << true;
        QTest::newRow("denied, animated") << true << false;
        QTest::newRow("allowed, animated") << true << true;
    }

    void focusReturnsToTheSheetUnderTheCard()
    {
        QFETCH(bool, animated);
        QFETCH(bool, granted);
        QApplication::setActiveWindow(content.get());
        QVERIFY(QTest::qWaitForWindowActive(content.get()));
        f->keyring.add("OPENAI_KEY", "sk-live-1");
        f->acceptUpdates();
        auto* sheet = new ModalLayer(content.get());
        sheet->setCardSize(QSizeF(400, 300));
        auto* column = new QVBoxLayout(sheet->card());
        auto* editTitle = new QPushButton(QStringLiteral("Edit title"), sheet->card());
        auto* change = new QPushButton(QStringLiteral("Change"), sheet->card());
        auto* closeButton = new QPushButton(QStringLiteral("Close"), sheet->card());
        for (QPushButton* button : {editTitle, change, closeButton})
            column->addWidget(button);
        QSignalSpy dismissed(sheet, &ModalLayer::dismissRequested);
        sheet->show();
        change->setFocus(Qt::TabFocusReason);

        Motion::setEnabled(animated);
        request("OPENAI_KEY");
        QVERIFY(!change->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (granted)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(),
                 granted ? card()->allowButton() : card()->denyButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(!overlay->isVisible());
        QCOMPARE(QApplication::focusWidget(), change);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), closeButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(dismissed.count(), 1);
    }

    // The content is one part of its window, beside a sidebar, under a sheet of the whole window
    // (New folder) shown before the card and another shown while it is up: the card lies over
    // all of it, centred on the window, and only the card is within reach of the pointer, the
    // keyboard and a screen reader. Gone, the keyboard is in the field of the sheet now on top.
    void theCardIsAboveEveryLayerOfTheWindow()
    {
        QWidget window;
        window.resize(1000, 700);
        auto* sidebar = new QPushButton(QStringLiteral("Sidebar"), &window);
        sidebar->setGeometry(0, 0, 200, 700);
        auto* area = new QWidget(&window);
        area->setGeometry(200, 0, 800, 700);
        auto* nested = new PermissionAlertModifier(area, *f->service);
        const auto sheetWithField = [&window](const QString& name) {
            auto* sheet = new ModalLayer(&window);
            sheet->setCardSize(QSizeF(360, 200));
            auto* column = new QVBoxLayout(sheet->card());
            auto* field = new QLineEdit(sheet->card());
            field->setAccessibleName(name);
            column->addWidget(field);
            column->addWidget(new QPushButton(QStringLiteral("Create Folder"), sheet->card()));
            return std::pair{sheet, field};
        };
        auto [before, beforeField] = sheetWithField(QStringLiteral("Folder name"));
        window.show();
        before->show();
        beforeField->setFocus();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(QApplication::focusWidget(), beforeField);

        f->acceptUpdates();
        overlay = nested;
        request("OPENAI_KEY");
        QCOMPARE(nested->parentWidget(), &window);
        QCOMPARE(nested->geometry(), window.rect());
        const auto onTop = [&](QPoint at) {
            QWidget* hit = window.childAt(at);
            return hit && (hit == nested || nested->isAncestorOf(hit));
        };
        const QRect cardOnWindow(card()->mapTo(&window, card()->cardRect().topLeft()),
                                 card()->cardRect().size());
        QVERIFY(qAbs(cardOnWindow.center().x() - window.rect().center().x()) <= 1);
        for (QPoint at : {cardOnWindow.center(), QPoint(100, 350), QPoint(500, 100)})
            QVERIFY(onTop(at));
        QCOMPARE(QApplication::focusWidget(), card());

        // A sheet that opens meanwhile, its field given the keyboard as it is built, waits under
        // it.
        auto [later, laterField] = sheetWithField(QStringLiteral("Title"));
        laterField->setFocus();
        later->show();
        QVERIFY(onTop(cardOnWindow.center()));
        QCOMPARE(QApplication::focusWidget(), card());
        for (QWidget* covered : {static_cast<QWidget*>(sidebar), static_cast<QWidget*>(beforeField),
                                 static_cast<QWidget*>(laterField)})
            QVERIFY2(Accessibility::isCovered(covered), qPrintable(covered->accessibleName()));
        QVERIFY(!Accessibility::isCovered(card()->denyButton()));
        QList<QWidget*> visited;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.append(QApplication::focusWidget());
        }
        QCOMPARE(visited, (QList<QWidget*>{card()->denyButton(), card()->allowButton(),
                                           card()->denyButton()}));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(!nested->isVisible());
        QCOMPARE(QApplication::focusWidget(), laterField);
        overlay = nullptr;
    }

    // A menu open as the card comes closes first: the keys it would have taken reach the card.
    // While a menu is open, what lies under it takes no press from a screen reader either.
    void anOpenMenuClosesAsTheCardComes()
    {
        QApplication::setActiveWindow(content.get());
        QVERIFY(QTest::qWaitForWindowActive(content.get()));
        auto* menu = new QMenu(behind);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const QPointer<QAction> move = menu->addAction(QStringLiteral("Move to Folder"));
        QSignalSpy chosen(move.data(), &QAction::triggered);
        menu->popup(behind->mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(QApplication::activePopupWidget() == menu);
        QVERIFY(Accessibility::isCovered(behind));

        f->acceptUpdates();
        request("OPENAI_KEY", QJsonValue::Null, false);
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(QApplication::focusWidget(), card());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(chosen.count(), 0);
        QVERIFY(cardShown());
    }

    // In a window the user is not in (the bar has the keyboard), the card takes no keyboard from
    // them; it has it once they come to the window.
    void aCardInAnotherWindowWaitsForTheUser()
    {
        QWidget bar;
        auto* field = new QLineEdit(&bar);
        bar.show();
        QApplication::setActiveWindow(&bar);
        QVERIFY(QTest::qWaitForWindowActive(&bar));
        field->setFocus();
        f->acceptUpdates();
        request("OPENAI_KEY");
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(content->focusWidget(), card());

        QApplication::setActiveWindow(content.get());
        QVERIFY(QTest::qWaitForWindowActive(content.get()));
        QCOMPARE(QApplication::focusWidget(), card());
    }

    // While its window is closed, a request brings it back for the user to see, without the
    // keyboard: they stay where they were typing until they go to it.
    void aRequestBringsAClosedWindowBackWithoutTheKeyboard()
    {
        QWidget bar;
        auto* field = new QLineEdit(&bar);
        bar.show();
        QApplication::setActiveWindow(&bar);
        QVERIFY(QTest::qWaitForWindowActive(&bar));
        field->setFocus();
        content->close();
        QVERIFY(!content->isVisible());
        f->acceptUpdates();
        request("OPENAI_KEY");
        QVERIFY(content->isVisible());
        QVERIFY(cardShown());
        QVERIFY(!content->testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(QApplication::activeWindow(), &bar);
        QCOMPARE(QApplication::focusWidget(), field);
    }

    void followsTheContentsSize()
    {
        request("OPENAI_KEY");
        content->resize(1000, 500);
        QCOMPARE(overlay->geometry(), QRect(0, 0, 1000, 500));
        QCOMPARE(overlay->dimmingLayer()->geometry(), overlay->rect());
        verifyCentred();
    }
};

QTEST_MAIN(PermissionAlertModifierTest)
#include "PermissionAlertModifierTest.moc"
