#include "MainWindowFakes.h"

#include "design/Color.h"
#include "design/Transition.h"
#include "mainwindow/ChatSidebarView.h"
#include "mainwindow/SidebarNavigationLink.h"
#include "platform/AppConfig.h"

#include <QtTest>

using namespace zered;
using namespace zered::testsupport;

namespace {
const QColor dark = Color::hex("#1C1C1E");
const QColor grey = Color::hex("#6E6E73");
} // namespace

class ChatSidebarViewTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindowWorld> world;
    QList<SidebarPage> navigated;

    std::unique_ptr<ChatSidebarView> sidebar(SidebarPage active, bool withNavigation = true)
    {
        auto view = std::make_unique<ChatSidebarView>(
            *world->model, active,
            withNavigation ? std::function<void(SidebarPage)>(
                                 [this](SidebarPage page) { navigated.append(page); })
                           : std::function<void(SidebarPage)>(),
            *world->strings);
        view->resize(200, 700);
        view->show();
        return view;
    }

private Q_SLOTS:
    void initTestCase() { Motion::setEnabled(false); }
    void init()
    {
        world = std::make_unique<MainWindowWorld>();
        QVERIFY(world->start());
        navigated.clear();
    }
    void cleanup() { world.reset(); }

    // Each entry's look: fill opacity (in %), dark text, semibold.
    void activeAndHover_data()
    {
        QTest::addColumn<int>("active");       // SidebarPage
        QTest::addColumn<QString>("hovered");  // account, settings, help or ""
        QTest::addColumn<QList<int>>("fills"); // account, settings, help
        QTest::addColumn<QList<bool>>("highlighted");
        const int account = int(SidebarPage::account);
        QTest::newRow("account open")
            << account << "" << QList<int>{8, 0, 0} << QList<bool>{true, false, false};
        QTest::newRow("hover an inactive entry")
            << account << "settings" << QList<int>{8, 4, 0} << QList<bool>{true, true, false};
        QTest::newRow("hover the active entry")
            << account << "account" << QList<int>{8, 0, 0} << QList<bool>{true, false, false};
        QTest::newRow("hover help, nothing open")
            << int(SidebarPage::none) << "help" << QList<int>{0, 0, 4}
            << QList<bool>{false, false, true};
    }
    void activeAndHover()
    {
        QFETCH(int, active);
        QFETCH(QString, hovered);
        QFETCH(QList<int>, fills);
        QFETCH(QList<bool>, highlighted);
        auto view = sidebar(SidebarPage(active));
        const QList<SidebarNavigationLink*> links{view->accountLink(), view->settingsLink(),
                                                  view->helpLink()};
        if (!hovered.isEmpty()) {
            SidebarNavigationLink* target = hovered == "account"    ? links[0]
                                            : hovered == "settings" ? links[1]
                                                                    : links[2];
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(target, &enter);
        }
        for (int i = 0; i < links.size(); ++i) {
            QCOMPARE(qRound(links[i]->fillColor().alphaF() * 100), fills[i]);
            QCOMPARE(links[i]->foregroundColor().rgb(), (highlighted[i] ? dark : grey).rgb());
        }
        // Leaving gives back the plain look.
        for (SidebarNavigationLink* link : links) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(link, &leave);
        }
        QCOMPARE(qRound(links[1]->fillColor().alphaF() * 100),
                 active == int(SidebarPage::settings) ? 8 : 0);
        QCOMPARE(links[2]->foregroundColor().rgb(), grey.rgb());
    }

    void entriesNavigateAndHelpOpensTheFaq()
    {
        const AppConfig saved = AppConfig::current();
        AppConfig config = saved;
        config.siteUrl = QStringLiteral("https://zered.example");
        AppConfig::setCurrent(config);
        OpenedUrls urls;
        auto view = sidebar(SidebarPage::account);
        view->accountLink()->click();
        view->settingsLink()->click();
        view->helpLink()->click();
        QCOMPARE(navigated, (QList<SidebarPage>{SidebarPage::account, SidebarPage::settings}));
        QCOMPARE(urls.urls, QList<QUrl>{QUrl("https://zered.example/faq")});
        QVERIFY(!view->helpLink()->isActive());
        QCOMPARE(view->activePage(), SidebarPage::account);

        // Without a callback the page entries do nothing; Help still works.
        auto bare = sidebar(SidebarPage::none, false);
        bare->accountLink()->click();
        bare->settingsLink()->click();
        bare->helpLink()->click();
        QCOMPARE(navigated.size(), 2);
        QCOMPARE(urls.urls.size(), 2);

        // A root that forms no web address opens nothing.
        config.siteUrl = QStringLiteral("javascript:alert(1)");
        AppConfig::setCurrent(config);
        bare->helpLink()->click();
        AppConfig::setCurrent(saved);
        QCOMPARE(urls.urls.size(), 2);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("fr") << "fr" << QStringList{"Compte", "Paramètres", "Aide"};
        QTest::newRow("en") << "en" << QStringList{"Account", "Settings", "Help"};
        QTest::newRow("empty") << "" << QStringList{"Account", "Settings", "Help"};
    }
    void texts()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, titles);
        world->strings->setLanguage(language);
        auto view = sidebar(SidebarPage::none);
        QCOMPARE((QStringList{view->accountLink()->title(), view->settingsLink()->title(),
                              view->helpLink()->title()}),
                 titles);
        QCOMPARE(view->width(), 200);
    }
};

QTEST_MAIN(ChatSidebarViewTest)
#include "ChatSidebarViewTest.moc"
