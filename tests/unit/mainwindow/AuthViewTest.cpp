#include "../../support/RecordingBackend.h"
#include "../../support/UserActions.h"

#include "design/Accessibility.h"
#include "design/AnimationActivity.h"
#include "design/BundledImages.h"
#include "design/Color.h"
#include "design/Transition.h"
#include "mainwindow/AuthTextField.h"
#include "mainwindow/AuthView.h"
#include "mainwindow/AuthViewModel.h"
#include "model/Error.h"
#include "platform/apple/AppleIdentityProvider.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPromise>
#include <QSignalSpy>
#include <QVariantAnimation>
#include <QtTest>

#include <functional>

using namespace zered;
using zered::testsupport::awaitTask;
using zered::testsupport::RecordingBackend;
using zered::testsupport::sessionJson;

namespace {
const QString anonKey = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl");

// A browser that never answers (its tab was closed): only a cancel ends the wait.
class SilentBrowserApple final : public AppleIdentityProvider
{
public:
    QCoro::Task<QString> authorize(QString, QStringList) override
    {
        waiting = std::make_shared<QPromise<QString>>();
        waiting->start();
        const QFuture<QString> answered = waiting->future();
        co_return co_await answered;
    }
    void cancel() override
    {
        if (!waiting || waiting->future().isFinished())
            return;
        waiting->setException(std::make_exception_ptr(
            Error(Error::Kind::Cancelled, QStringLiteral("Sign in with Apple was cancelled."))));
        waiting->finish();
    }
    std::shared_ptr<QPromise<QString>> waiting;
};
} // namespace

class AuthViewTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingBackend> backend;
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<AuthViewModel> model;
    std::unique_ptr<AuthView> view;

    AuthTextField* field(const QString& placeholder) const
    {
        for (auto* f : view->findChildren<AuthTextField*>())
            if (f->placeholder() == placeholder)
                return f;
        return nullptr;
    }
    QAbstractButton* button(const QString& name) const
    {
        for (auto* b : view->findChildren<QAbstractButton*>())
            if (b->accessibleName() == name && b->isVisibleTo(view.get()))
                return b;
        return nullptr;
    }
    QAbstractButton* primary() const
    {
        return view->findChild<QAbstractButton*>("authPrimaryButton");
    }
    QAbstractButton* appleButton() const
    {
        return view->findChild<QAbstractButton*>("authAppleButton");
    }
    QLabel* errorLabel() const { return view->findChild<QLabel*>("authErrorMessage"); }
    bool errorShown() const { return errorLabel()->isVisibleTo(view.get()); }
    bool shown(const QString& placeholder) const
    {
        return field(placeholder)->isVisibleTo(view.get());
    }
    void type(const QString& placeholder, const QString& text)
    {
        field(placeholder)->lineEdit()->setFocus();
        QTest::keyClicks(field(placeholder)->lineEdit(), text);
    }
    int authRequests() const
    {
        int n = 0;
        for (const auto& r : backend->requests())
            n += r.path.startsWith(QLatin1String("/auth/")) ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    void initTestCase() { Motion::setEnabled(false); }

    void init()
    {
        backend = std::make_unique<RecordingBackend>();
        QVERIFY(backend->start());
        client = std::make_unique<SupabaseClient>(backend->url(), anonKey,
                                                  std::make_unique<MemorySessionStore>());
        model = std::make_unique<AuthViewModel>(&client->auth(), nullptr, nullptr);
        QVERIFY(QTest::qWaitFor([&] { return !model->isCheckingSession(); }));
        view = std::make_unique<AuthView>(*model);
        view->resize(900, 760);
        view->show();
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    void cleanup()
    {
        view.reset();
        model.reset();
        client.reset();
        backend.reset();
    }

    // "Continue with Apple" while the browser says nothing: the screen says it waits (a screen
    // reader hears that once, as it appears), offers Cancel (the keyboard goes there), keeps the
    // e-mail sign-in usable, and Cancel ends the wait at once with no word of failure.
    void appleWaitCanBeCancelled()
    {
        SilentBrowserApple apple;
        view.reset();
        model = std::make_unique<AuthViewModel>(&client->auth(), nullptr, &apple);
        QVERIFY(QTest::qWaitFor([&] { return !model->isCheckingSession(); }));
        view = std::make_unique<AuthView>(*model);
        view->resize(900, 760);
        view->show();
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QWidget* wait = view->findChild<QWidget*>("authBrowserWait");
        QVERIFY(wait && !wait->isVisibleTo(view.get()));

        appleButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(appleButton(), Qt::Key_Space);
        QVERIFY(model->isWaitingForBrowser());
        QVERIFY(wait->isVisibleTo(view.get()));
        // Heard once, as it appears.
        QVERIFY(testsupport::heardAsOutcome(
            wait, QString("Waiting for Sign in with Apple in your browser…")));
        QAbstractButton* cancel = button("Cancel");
        QVERIFY(cancel && cancel->isEnabled());
        QCOMPARE(QApplication::focusWidget(), cancel);
        QVERIFY(!appleButton()->isEnabled());
        type("Email", "ada@example.com");
        type("Password", "pw");
        QVERIFY(primary()->isEnabled());

        cancel->setFocus(Qt::TabFocusReason);
        QTest::keyClick(cancel, Qt::Key_Space);
        QVERIFY(!model->isWaitingForBrowser());
        QVERIFY(!wait->isVisibleTo(view.get()));
        QVERIFY(appleButton()->isEnabled());
        QCOMPARE(QApplication::focusWidget(), appleButton());
        QTRY_VERIFY(apple.waiting->future().isFinished());
        QTest::qWait(20);
        QVERIFY(!errorShown());
        QVERIFY(!model->isLoading());
        QVERIFY(primary()->isEnabled());
    }

    void freshScreen()
    {
        QVERIFY(!view->isSignUp());
        QVERIFY(shown("Email") && shown("Password") && !shown("Confirm Password"));
        QVERIFY(!button("Forgot password?")->isEnabled());
        QVERIFY(!primary()->isEnabled());
        QCOMPARE(primary()->accessibleName(), QString("Login"));
        QVERIFY(appleButton()->isEnabled());
        QVERIFY(!errorShown());
        QVERIFY(field("Password")->lineEdit()->echoMode() == QLineEdit::Password);
    }

    void readiness_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ready");
        QTest::newRow("both filled") << false << "a@b.c"
                                     << "pw" << true;
        QTest::newRow("spaces count as filled") << false << " "
                                                << " " << true;
        QTest::newRow("no password") << false << "a@b.c"
                                     << "" << false;
        QTest::newRow("no e-mail") << false << ""
                                   << "pw" << false;
        QTest::newRow("busy") << true << "a@b.c"
                              << "pw" << false;
    }
    void readiness()
    {
        QFETCH(bool, loading);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, ready);
        QCOMPARE(AuthView::isReady(loading, email, password), ready);
        if (loading)
            return;
        // The same rule on screen: the e-mail alone enables "Forgot password?".
        type("Email", email);
        QCOMPARE(button("Forgot password?")->isEnabled(), !email.isEmpty());
        type("Password", password);
        QCOMPARE(primary()->isEnabled(), ready);
    }

    void modeSwitchKeepsEverything()
    {
        // The switch tells a screen reader which mode is on, as tabs do.
        auto* login = view->findChild<QWidget*>("authModeLogin");
        auto* signUp = view->findChild<QWidget*>("authModeSignUp");
        const auto selected = [](QWidget* w) {
            const QAccessible::State s = Accessibility::statesOf(w);
            return s.selectable && s.selected;
        };
        QVERIFY(selected(login) && !selected(signUp));
        QVERIFY(Accessibility::statesOf(signUp).selectable);
        type("Email", "ada@example.com");
        type("Password", "secret");
        backend->script("POST", "/auth/v1/token", 400,
                        QJsonObject{{"msg", "Invalid login credentials"}});
        QTest::mouseClick(primary(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return errorShown(); }));

        QTest::mouseClick(view->findChild<QAbstractButton*>("authModeSignUp"), Qt::LeftButton);
        QVERIFY(view->isSignUp());
        QVERIFY(selected(signUp) && !selected(login));
        QVERIFY(shown("Confirm Password"));
        QVERIFY(!button("Forgot password?"));
        QCOMPARE(primary()->accessibleName(), QString("Create Account"));
        type("Confirm Password", "secret");
        QTest::mouseClick(view->findChild<QAbstractButton*>("authModeLogin"), Qt::LeftButton);
        QVERIFY(!view->isSignUp());
        QVERIFY(!shown("Confirm Password"));
        QTest::mouseClick(view->findChild<QAbstractButton*>("authModeSignUp"), Qt::LeftButton);
        QCOMPARE(field("Confirm Password")->text(), QString("secret"));
        QCOMPARE(field("Email")->text(), QString("ada@example.com"));
        QCOMPARE(field("Password")->text(), QString("secret"));
        QVERIFY(errorShown());
        QCOMPARE(errorLabel()->text(), QString("Invalid login credentials"));
        QVERIFY(testsupport::heardAsOutcome(errorLabel()->parentWidget(),
                                            QStringLiteral("Invalid login credentials")));
    }

    // While the mode switch moves, a row that comes or goes is drawn whole, fading, never cut
    // by the room it has so far.
    void modeSwitchDrawsRowsWhole()
    {
        Motion::setEnabled(true);
        const auto off = qScopeGuard([] { Motion::setEnabled(false); });
        QWidget* confirm = field("Confirm Password");
        QWidget* forgot = button("Forgot password?");
        const auto halfWay = [](QWidget* w) {
            auto* fade = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
            return fade && fade->opacity() > 0.2 && fade->opacity() < 0.8;
        };
        QTest::mouseClick(view->findChild<QAbstractButton*>("authModeSignUp"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return halfWay(confirm); }, 5000));
        QCOMPARE(confirm->visibleRegion(), QRegion(confirm->rect()));
        QCOMPARE(forgot->visibleRegion(), QRegion(forgot->rect()));
        // At rest: the confirmation in its place, whole; the link gone.
        QTRY_VERIFY(!forgot->isVisibleTo(view.get()) && !confirm->graphicsEffect());
        QVERIFY(shown("Confirm Password"));
        QCOMPARE(confirm->visibleRegion(), QRegion(confirm->rect()));
    }

    void returnSendsNothing()
    {
        type("Email", "ada@example.com");
        type("Password", "secret");
        for (const char* name : {"Email", "Password"})
            QTest::keyClick(field(name)->lineEdit(), Qt::Key_Return);
        QTest::qWait(50);
        QCOMPARE(authRequests(), 0);
        QVERIFY(!model->isLoading());
    }

    // Without a mouse: Tab reaches every control in reading order, Space presses buttons.
    void completableWithTheKeyboardAlone_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("path");
        QTest::newRow("sign-in")
            << QStringList{"tab authModeLogin",    "tab authModeSignUp",    "tab Email",
                           "type ada@example.com", "tab Password",          "type pw",
                           "tab Forgot password?", "tab authPrimaryButton", "space"}
            << "/auth/v1/token";
        QTest::newRow("sign-up") << QStringList{"tab authModeLogin",
                                                "tab authModeSignUp",
                                                "space",
                                                "tab Email",
                                                "type ada@example.com",
                                                "tab Password",
                                                "type pw",
                                                "tab Confirm Password",
                                                "type pw",
                                                "tab authPrimaryButton",
                                                "space"}
                                 << "/auth/v1/signup";
    }
    void completableWithTheKeyboardAlone()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, path);
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        backend->script("POST", path, RecordingBackend::Reply{200, {}, "application/json", true});
        // From the screen itself, as before anything on it has focus.
        view->setFocus();
        auto focusName = [] {
            QWidget* w = QApplication::focusWidget();
            if (!w)
                return QString();
            return w->objectName() == QLatin1String("authTextFieldEdit") ? w->accessibleName()
                   : w->objectName().isEmpty()                           ? w->accessibleName()
                                                                         : w->objectName();
        };
        for (const QString& step : std::as_const(steps)) {
            QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : view.get();
            const QString arg = step.section(QLatin1Char(' '), 1);
            if (step.startsWith(QLatin1String("tab "))) {
                QTest::keyClick(at, Qt::Key_Tab);
                QCOMPARE(focusName(), arg);
            } else if (step.startsWith(QLatin1String("type "))) {
                QTest::keyClicks(at, arg);
            } else {
                QTest::keyClick(at, Qt::Key_Space);
            }
        }
        QVERIFY(backend->waitForRequests(1));
        QCOMPARE(backend->requests().constLast().path, path);
        backend->releaseHeld();
        QVERIFY(QTest::qWaitFor([&] { return !model->isLoading(); }));
    }

    void mismatchSendsAndShowsNothing()
    {
        view->setSignUp(true);
        type("Email", "ada@example.com");
        type("Password", "secret");
        type("Confirm Password", "Secret");
        QVERIFY(primary()->isEnabled());
        QTest::mouseClick(primary(), Qt::LeftButton);
        QTest::qWait(50);
        QCOMPARE(authRequests(), 0);
        QVERIFY(!model->isLoading());
        QVERIFY(!errorShown());
    }

    void submitsExactlyAsTyped_data()
    {
        QTest::addColumn<bool>("signUp");
        QTest::addColumn<QString>("path");
        QTest::newRow("sign-in") << false << "/auth/v1/token";
        QTest::newRow("sign-up") << true << "/auth/v1/signup";
    }
    void submitsExactlyAsTyped()
    {
        QFETCH(bool, signUp);
        QFETCH(QString, path);
        view->setSignUp(signUp);
        type("Email", " Ada@Example.com");
        type("Password", "pw ");
        if (signUp)
            type("Confirm Password", "pw ");
        backend->script("POST", path, RecordingBackend::Reply{200, {}, "application/json", true});
        QTest::mouseClick(primary(), Qt::LeftButton);
        QVERIFY(backend->waitForRequests(1));
        // Busy: the spinner replaces the title, both main buttons refuse presses, the rest works.
        QVERIFY(model->isLoading());
        QVERIFY(!primary()->isEnabled());
        QVERIFY(!appleButton()->isEnabled());
        QVERIFY(field("Email")->isEnabled());
        QCOMPARE(backend->requests().constLast().json().toObject(),
                 (QJsonObject{{"email", " Ada@Example.com"}, {"password", "pw "}}));
        QTest::mouseClick(primary(), Qt::LeftButton);
        backend->releaseHeld();
        QVERIFY(QTest::qWaitFor([&] { return !model->isLoading(); }));
        QVERIFY(primary()->isEnabled() && appleButton()->isEnabled());
        // The press made while busy sent nothing: the one request was answered, no other came.
        QCOMPARE(authRequests(), 1);
    }

    void resetShowsNoConfirmation()
    {
        type("Email", "ada@example.com");
        backend->script("POST", "/auth/v1/recover", 200, QJsonObject{});
        QTest::mouseClick(button("Forgot password?"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor(
            [&] { return backend->requestsTo("POST", "/auth/v1/recover").size() == 1; }));
        QVERIFY(QTest::qWaitFor([&] { return !model->isLoading(); }));
        QVERIFY(!errorShown());
        QCOMPARE(backend->requests().constLast().json().toObject(),
                 (QJsonObject{{"email", "ada@example.com"}}));
    }

    // The backdrop is kept in less room than the picture it is made from, and draws its pixels:
    // made ahead on a worker or made in place, at a few sizes.
    void keptBackdropDrawsThePicturesPixels()
    {
        const QString path = BundledImages::brandBackdropPath();
        const QPixmap full = QPixmap::fromImage(QImage(path));
        const auto drawn = [](const std::function<void(QPainter&)>& paint, QSize size) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            paint(p);
            return image;
        };
        for (const QSize size : {QSize(900, 760), QSize(1100, 700), QSize(333, 1001)}) {
            const QImage expected = drawn(
                [&](QPainter& p) { p.drawPixmap(0, 0, BundledImages::filling(full, size, 1.0)); },
                size);
            FittedPicture own(path);
            QCOMPARE(drawn([&](QPainter& p) { own.paint(p, size, 1.0); }, size), expected);
            BundledImages::prefetchFilling(path, size, 1.0);
            FittedPicture ahead(path);
            QCOMPARE(drawn([&](QPainter& p) { ahead.paint(p, size, 1.0); }, size), expected);
            QCOMPARE(
                BundledImages::compact(BundledImages::filling(full, size, 1.0).toImage()).format(),
                QImage::Format_RGB888);
        }
        BundledImages::release(path);
    }

    // The screen shows its backdrop from a picture at the size it shows: one made ahead on a
    // worker for that size, or one it makes from the full picture, which it lets go once the
    // window is at rest. Either way a size shows the same pixels.
    void backdropIsHeldAtTheShownSizeOnly()
    {
        const auto corner = [](QWidget& w) { return w.grab(QRect(0, 0, 40, 40)).toImage(); };
        const QString backdrop = BundledImages::brandBackdropPath();
        AuthView screen(*model);
        BundledImages::prefetchFilling(backdrop, QSize(900, 760), screen.devicePixelRatioF());
        screen.resize(900, 760);
        const QImage first = corner(screen);
        QVERIFY(!BundledImages::isKept(backdrop));

        BundledImages::prefetch(backdrop);
        screen.resize(1000, 760);
        AuthView wide(*model);
        wide.resize(1000, 760);
        QCOMPARE(corner(screen), corner(wide));
        QVERIFY(corner(screen) != first);
        QTRY_VERIFY(!BundledImages::isKept(backdrop));

        screen.resize(900, 760);
        QCOMPARE(corner(screen), first);
        AuthView own(*model);
        own.resize(900, 760);
        QCOMPARE(corner(own), first);
    }

    void focusRing()
    {
        AuthTextField* email = field("Email");
        // The screen gives the address field the keyboard as it shows, at once in its focused
        // look; the ring is followed from the password field back.
        QVERIFY(email->isFocused());
        QCOMPARE(email->focusProgress(), 1.0);
        field("Password")->lineEdit()->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return email->focusProgress() == 0.0; }, 1000));
        QCOMPARE(email->borderColor(), Color::zeredLightGray());
        QCOMPARE(email->borderWidth(), 1.0);
        email->lineEdit()->setFocus();
        QVERIFY(email->isFocused());
        QVERIFY(QTest::qWaitFor([&] { return email->focusProgress() == 1.0; }, 1000));
        QCOMPARE(email->borderColor(), Color::withOpacity(Color::zeredTextPrimary(), 0.6));
        QCOMPARE(email->borderWidth(), 1.5);
        QCOMPARE(email->iconColor(), Color::zeredTextPrimary());
        field("Password")->lineEdit()->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return email->focusProgress() == 0.0; }, 1000));
        QCOMPARE(email->iconColor(), Color::zeredGray());
    }

    // With motion off (as in this test) the ring follows focus at once: nothing is left moving
    // for what waits until all is at rest.
    void focusRingFollowsAtOnceWithMotionOff()
    {
        AuthTextField* email = field("Email");
        QVERIFY(email->isFocused());
        field("Password")->lineEdit()->setFocus();
        QVERIFY(!email->isFocused());
        QCOMPARE(email->focusProgress(), 0.0);
        QCOMPARE(email->borderColor(), Color::zeredLightGray());
        QVERIFY(!AnimationActivity::shared().isAnyRunning());
    }

    // Focus leaving half-way goes back from what is shown, over the share of time that way takes.
    void focusRingReversedHalfWay()
    {
        Motion::setEnabled(true);
        const auto off = qScopeGuard([] { Motion::setEnabled(false); });
        AuthTextField* email = field("Email");
        auto* animation = email->findChild<QVariantAnimation*>();
        QVERIFY(animation);
        email->lineEdit()->setFocus();
        QTRY_VERIFY(email->isFocused());
        // The ring's clock is set half-way rather than waited for.
        animation->pause();
        animation->setCurrentTime(animation->duration() / 2);
        const qreal turned = email->focusProgress();
        QVERIFY2(turned > 0.3 && turned < 0.8, qPrintable(QString::number(turned)));

        QSignalSpy seen(animation, &QVariantAnimation::valueChanged);
        field("Password")->lineEdit()->setFocus();
        QVERIFY(!email->isFocused());
        QVERIFY(!seen.isEmpty());
        const qreal first = seen.first().first().toReal();
        QVERIFY2(qAbs(first - turned) < 1e-6,
                 qPrintable(QString("%1, then %2").arg(turned).arg(first)));
        QVERIFY2(
            qAbs(animation->duration() - 150 * turned) <= 1.0,
            qPrintable(QString("%1 ms for %2 of the way").arg(animation->duration()).arg(turned)));
        animation->pause();
        animation->setCurrentTime(animation->duration());
        QCOMPARE(email->focusProgress(), 0.0);
    }
};

QTEST_MAIN(AuthViewTest)
#include "AuthViewTest.moc"
