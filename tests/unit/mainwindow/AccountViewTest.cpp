#include "MainWindowFakes.h"

#include "design/Transition.h"
#include "mainwindow/AccountView.h"
#include "platform/supabase/RealtimeChannel.h"
#include "platform/supabase/RealtimeClient.h"
#include "support/RecordPrinters.h"

#include <QAbstractButton>
#include <QtTest>

#include <ctime>

using namespace zered;
using namespace zered::testsupport;

namespace {
const QUuid userA = PermissionRequestFixture::userA;

PromptHistoryItem prompt(const QDateTime& at, const QString& text = QStringLiteral("a b"))
{
    PromptHistoryItem item;
    item.id = QUuid::createUuid();
    item.generatedPrompt = text;
    item.timestamp = at;
    return item;
}

QDateTime local(int y, int m, int d, int h = 12, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}
} // namespace

class AccountViewTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindowWorld> world;
    std::unique_ptr<AccountView> page;
    QDateTime now = local(2026, 5, 14);
    int backs = 0;

    void makePage()
    {
        page = std::make_unique<AccountView>(
            world->session, *world->history, *world->strings, [this] { ++backs; },
            AccountViewServices{world->permissions.service.get(), &world->confirmer,
                                [this] { return now; }});
        page->resize(900, 800);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        Motion::setEnabled(false);
        // Month edges are the user's: a zone whose midnight is not UTC's.
        qputenv("TZ", "Europe/Paris");
        tzset();
    }

    void init()
    {
        world = std::make_unique<MainWindowWorld>();
        QVERIFY(world->start());
        backs = 0;
    }
    void cleanup()
    {
        page.reset();
        world.reset();
    }

    void promptsOfThisMonthInLocalTime_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QList<QDateTime>>("times");
        QTest::addColumn<int>("count");
        const QDateTime mid = local(2026, 5, 14);
        QTest::newRow("empty") << mid << QList<QDateTime>{} << 0;
        QTest::newRow("first and last local minute count")
            << mid
            << QList<QDateTime>{local(2026, 5, 1, 0, 0), local(2026, 5, 31, 23, 59),
                                local(2026, 4, 30, 23, 59), local(2026, 6, 1, 0, 0)}
            << 2;
        // 30 April 22:30 UTC is already 1 May in Paris; 31 May 22:30 UTC is 1 June there.
        QTest::newRow("stored in UTC, counted in local time")
            << mid
            << QList<QDateTime>{QDateTime(QDate(2026, 4, 30), QTime(22, 30), Qt::UTC),
                                QDateTime(QDate(2026, 5, 31), QTime(22, 30), Qt::UTC)}
            << 1;
        QTest::newRow("same month of another year")
            << mid << QList<QDateTime>{local(2025, 5, 14), local(2026, 5, 2)} << 1;
        QTest::newRow("new year's day")
            << local(2027, 1, 1, 0, 5)
            << QList<QDateTime>{local(2026, 12, 31, 23, 55), local(2027, 1, 1, 0, 1)} << 1;
    }
    void promptsOfThisMonthInLocalTime()
    {
        QFETCH(QDateTime, now);
        QFETCH(QList<QDateTime>, times);
        QFETCH(int, count);
        QList<PromptHistoryItem> items;
        for (const QDateTime& t : times)
            items.append(prompt(t));
        QCOMPARE(AccountView::promptsThisMonth(items, now), count);
    }

    void figuresFollowTheHistory_data()
    {
        QTest::addColumn<QList<int>>("daysAgo");
        QTest::addColumn<QStringList>("figures");
        QTest::addColumn<QString>("streakCaption");
        QTest::addColumn<QString>("streakWithOneMoreToday");
        QTest::newRow("empty") << QList<int>{} << QStringList{"0", "0", "0"} << "no active streak"
                               << "1";
        QTest::newRow("last prompt two days ago")
            << QList<int>{2, 3} << QStringList{"2", "4", "0"} << "no active streak"
            << "1";
        QTest::newRow("yesterday and the three days before")
            << QList<int>{1, 2, 3, 4} << QStringList{"4", "8", "4"} << "consecutive days"
            << "5";
        QTest::newRow("last month still counts words and streak")
            << QList<int>{14, 15} << QStringList{"0", "4", "0"} << "no active streak"
            << "1";
    }
    void figuresFollowTheHistory()
    {
        QFETCH(QList<int>, daysAgo);
        QFETCH(QStringList, figures);
        QFETCH(QString, streakCaption);
        QFETCH(QString, streakWithOneMoreToday);
        // The page's month and the history's streak read the same clock: 14 May.
        world = std::make_unique<MainWindowWorld>();
        QVERIFY(world->start({}, [this] { return now; }));
        QList<PromptHistoryItem> items;
        for (int d : daysAgo)
            items.append(prompt(now.addDays(-d), "  one   two"));
        world->history->setHistory(items);
        makePage();
        QCOMPARE(page->figures(), figures);
        QCOMPARE(page->subCaptions(), (QStringList{"", "all time", streakCaption}));
        // A prompt added while the page is open shows at once.
        world->history->setHistory(QList<PromptHistoryItem>{prompt(now, "three")} + items);
        QCOMPARE(page->figures(),
                 (QStringList{QString::number(figures.at(0).toInt() + 1),
                              QString::number(figures.at(1).toInt() + 1), streakWithOneMoreToday}));
        QCOMPARE(page->subCaptions().at(2), QStringLiteral("consecutive days"));
    }

    void emailAndAvatar_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("initial");
        QTest::newRow("lower-case first letter") << "ada@example.com"
                                                 << "A";
        QTest::newRow("letter that upper-cases to two") << "ßtraße@example.de"
                                                        << "SS";
        QTest::newRow("accent written with a combining mark") << "e\u0301lise@example.fr"
                                                              << "E\u0301";
        QTest::newRow("empty") << ""
                               << "";
    }
    void emailAndAvatar()
    {
        QFETCH(QString, email);
        QFETCH(QString, initial);
        QCOMPARE(AccountView::avatarInitial(email), initial);
        world->session.email = email;
        makePage();
        QTRY_VERIFY(world->session.calls.contains("currentUserEmail"));
        QCOMPARE(page->avatarText(), initial);
        QCOMPARE(page->emailLine(), email.isEmpty() ? QStringLiteral("Loading…") : email);
    }

    void noSignedInUserKeepsLoading()
    {
        world->session.email = std::nullopt;
        makePage();
        QTRY_VERIFY(world->session.calls.contains("currentUserEmail"));
        QCOMPARE(page->emailLine(), QStringLiteral("Loading…"));
        QCOMPARE(page->avatarText(), QString());
        page->backButton()->click();
        QCOMPARE(backs, 1);
    }

    void resetWithEmptyEmail()
    {
        world->session.email = std::nullopt;
        makePage();
        page->changePasswordRow()->click();
        QVERIFY(page->showResetPasswordConfirm());
        QCOMPARE(world->confirmer.last()->title, QStringLiteral("Reset password"));
        QCOMPARE(world->confirmer.last()->message,
                 QStringLiteral("We\u2019ll send a password reset link to ."));
        QCOMPARE(world->confirmer.buttons(), (QStringList{"Cancel", "Send link"}));
        QVERIFY(world->confirmer.press("Send link"));
        QVERIFY(!page->showResetPasswordConfirm());
        QTRY_COMPARE(world->session.resetAddresses, QStringList{QString()});
        QTRY_VERIFY(page->showResetSentAlert());
        QCOMPARE(world->confirmer.last()->title, QStringLiteral("Email sent"));
        QCOMPARE(world->confirmer.last()->message,
                 QStringLiteral("Check your inbox for the reset link."));
        QVERIFY(world->confirmer.press("OK"));
        QVERIFY(!page->showResetSentAlert());
    }

    void resetCancelledOrRefused()
    {
        makePage();
        page->changePasswordRow()->click();
        QVERIFY(world->confirmer.press("Cancel"));
        QTest::qWait(20);
        QVERIFY(world->session.resetAddresses.isEmpty());
        world->session.resetAnswer = false;
        page->changePasswordRow()->click();
        QVERIFY(world->confirmer.press("Send link"));
        QTRY_COMPARE(world->session.resetAddresses.size(), 1);
        QTest::qWait(20);
        QVERIFY(world->confirmer.shown.isEmpty());
        QVERIFY(!page->showResetSentAlert());
    }

    void deleteAccount_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("error"); // the model's message; "none" for none
        // The user signed out (and another signed in) while the answer was on its way.
        QTest::addColumn<bool>("leftMeanwhile");
        QTest::newRow("deleted") << true << "" << false;
        QTest::newRow("refused") << false << "permission denied" << false;
        QTest::newRow("refused without a word") << false << "none" << false;
        QTest::newRow("refused after the user left") << false << "permission denied" << true;
    }
    void deleteAccount()
    {
        QFETCH(bool, deleted);
        QFETCH(QString, error);
        QFETCH(bool, leftMeanwhile);
        PermissionRequestService& permissions = *world->permissions.service;
        awaitTask(permissions.startListening(userA));
        world->session.deleteAnswer = deleted;
        world->session.deleteError = error == "none" ? std::nullopt : std::optional<QString>(error);
        std::optional<std::optional<QUuid>> listenedAtDeletion;
        world->session.onCall = [&](const QString& call) {
            if (call != "deleteAccount")
                return;
            listenedAtDeletion = permissions.userId();
            if (leftMeanwhile)
                world->session.ticket = {QUuid::createUuid(), world->session.ticket.signIn + 2};
        };
        makePage();
        page->deleteAccountRow()->click();
        QVERIFY(page->showDeleteConfirm());
        QCOMPARE(world->confirmer.last()->title, QStringLiteral("Delete account"));
        QCOMPARE(world->confirmer.last()->message,
                 QStringLiteral("This action is irreversible. All your data will be permanently "
                                "deleted."));
        QCOMPARE(world->confirmer.buttons(), (QStringList{"Cancel", "Delete"}));
        QCOMPARE(world->confirmer.last()->buttons.at(1).role, Alert::Role::destructive);
        QVERIFY(world->confirmer.press("Delete"));
        QVERIFY(!page->showDeleteConfirm());
        QTRY_VERIFY(world->session.calls.contains("deleteAccount"));
        // The requests stop before the deletion is asked for...
        QCOMPARE(*listenedAtDeletion, std::optional<QUuid>());
        if (deleted || leftMeanwhile) {
            // ...and a refusal that comes after the user left neither tells the next user nor
            // brings the leaver's requests back.
            QTest::qWait(50);
            QVERIFY(world->confirmer.shown.isEmpty());
            QVERIFY(!page->showDeleteError());
            QVERIFY(!permissions.userId());
            return;
        }
        QTRY_VERIFY(page->showDeleteError());
        QCOMPARE(world->confirmer.last()->title, QStringLiteral("Error"));
        QCOMPARE(world->confirmer.last()->message, error == "none" ? QString() : error);
        QCOMPARE(world->confirmer.buttons(), QStringList{"OK"});
        // ...and follow the same user again when nothing was deleted.
        QTRY_COMPARE(permissions.userId(), std::optional<QUuid>(userA));
        QVERIFY(world->confirmer.press("OK"));
        QVERIFY(!page->showDeleteError());
        QVERIFY(!world->session.calls.contains("signOut"));
    }

    // Signing out or deleting the account stops the requests first, without waiting for a
    // realtime peer that no longer answers the channel's leave.
    void endingTheSessionDoesNotWaitForTheLeave_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("sign out") << "signOut";
        QTest::newRow("delete account") << "deleteAccount";
    }
    void endingTheSessionDoesNotWaitForTheLeave()
    {
        QFETCH(QString, call);
        PermissionRequestService& permissions = *world->permissions.service;
        awaitTask(permissions.startListening(userA));
        world->permissions.backend.setAnswerLeaves(false);
        RealtimeClient& realtime = world->permissions.client->realtime();
        bool leaving = false;
        std::optional<std::optional<QUuid>> listened;
        world->session.onCall = [&](const QString& made) {
            if (made != call)
                return;
            listened = permissions.userId();
            for (RealtimeChannel* channel : realtime.channels())
                leaving = leaving || channel->status() == RealtimeChannel::Status::Unsubscribing;
        };
        makePage();
        if (call == "signOut") {
            page->signOutRow()->click();
        } else {
            page->deleteAccountRow()->click();
            QVERIFY(world->confirmer.press("Delete"));
        }
        QTRY_VERIFY(world->session.calls.contains(call));
        QCOMPARE(*listened, std::optional<QUuid>());
        QVERIFY(leaving);
        QTRY_VERIFY_WITH_TIMEOUT(realtime.channels().isEmpty(), 15000);
    }

    void signOutRowStopsTheRequestsFirst()
    {
        PermissionRequestService& permissions = *world->permissions.service;
        awaitTask(permissions.startListening(userA));
        std::optional<std::optional<QUuid>> listenedAtSignOut;
        world->session.onCall = [&](const QString& call) {
            if (call == "signOut")
                listenedAtSignOut = permissions.userId();
        };
        makePage();
        page->signOutRow()->click();
        QTRY_VERIFY(world->session.calls.contains("signOut"));
        QCOMPARE(*listenedAtSignOut, std::optional<QUuid>());
        QVERIFY(world->confirmer.shown.isEmpty());
    }

    void texts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("fr") << "fr"
                            << QStringList{"Prompts utilisés",
                                           "Mots générés",
                                           "Jours d'affilée",
                                           "depuis le début",
                                           "aucun streak actif",
                                           "Chargement…",
                                           "Changer le mot de passe",
                                           "Se déconnecter",
                                           "Supprimer le compte",
                                           "Réinitialiser le mot de passe",
                                           "On enverra un lien de réinitialisation à .",
                                           "Annuler|Envoyer le lien"};
        QTest::newRow("en") << "en"
                            << QStringList{"Prompts used",
                                           "Words generated",
                                           "Day streak",
                                           "all time",
                                           "no active streak",
                                           "Loading…",
                                           "Change password",
                                           "Sign out",
                                           "Delete account",
                                           "Reset password",
                                           "We\u2019ll send a password reset link to .",
                                           "Cancel|Send link"};
        QTest::newRow("other") << "es"
                               << QStringList{"Prompts used",
                                              "Words generated",
                                              "Day streak",
                                              "all time",
                                              "no active streak",
                                              "Loading…",
                                              "Change password",
                                              "Sign out",
                                              "Delete account",
                                              "Reset password",
                                              "We\u2019ll send a password reset link to .",
                                              "Cancel|Send link"};
    }
    void texts()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, texts);
        world->session.email = std::nullopt;
        makePage();
        // The page follows a change of the setting while it is shown.
        world->strings->setLanguage(language);
        page->changePasswordRow()->click();
        const QStringList seen =
            page->captions() + QStringList{page->subCaptions().at(1),
                                           page->subCaptions().at(2),
                                           page->emailLine(),
                                           page->changePasswordRow()->accessibleName(),
                                           page->signOutRow()->accessibleName(),
                                           page->deleteAccountRow()->accessibleName(),
                                           world->confirmer.last()->title,
                                           world->confirmer.last()->message,
                                           world->confirmer.buttons().join('|')};
        QCOMPARE(seen, texts);
    }
};

QTEST_MAIN(AccountViewTest)
#include "AccountViewTest.moc"
