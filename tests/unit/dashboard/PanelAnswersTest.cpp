// A document's form answered in the panel of either tab that opens it (the Vault tab and the
// Templates tab), on the recording backend: what the panel shows is what is stored.
#include "../vault/VaultTabFixture.h"

#include "../../support/VaultSeed.h"

#include "conversation/InteractiveResponseView.h"
#include "conversation/SliderElementView.h"
#include "conversation/ToggleElementView.h"
#include "dashboard/TemplatesView.h"
#include "design/Fonts.h"
#include "design/PillButton.h"
#include "design/Transition.h"
#include "support/RecordPrinters.h"
#include "vault/VaultDocumentDetailView.h"
#include "vault/VaultView.h"
#include "vault/VaultViewModel.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

using namespace zered;
using namespace zered::testsupport;

namespace {

enum class Tab { Vault, Templates };

// A wheel turn down over the middle of a widget, as the window system delivers it: only such an
// event goes on to the parents when the widget leaves it.
void wheelDown(QWidget* over)
{
    const QPoint at = over->rect().center();
    QWidget* window = over->window();
    QWheelEvent wheel(over->mapTo(window, at), over->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    static_cast<QObject*>(window->windowHandle())->event(&wheel);
}

} // namespace

Q_DECLARE_METATYPE(Tab)

class PanelAnswersTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordingBackend> backend;
    // One signed-in run of the program: its services and the tab shown.
    std::unique_ptr<ChatServices> services;
    std::unique_ptr<QWidget> page;
    VaultDocument form;

    // A template with a form of two questions: the toggle "notify" and the slider "budget" (0 to
    // 10).
    void store(const std::optional<InteractiveResponse>& answers)
    {
        VaultDocument row = form;
        row.interactiveResponses = answers;
        backend->script("GET", documentsPath, 200, QJsonArray{documentRow(row)});
    }

    // A new run of the program on the backend, its tab shown with the stored documents.
    void start(Tab which, QSize size = {900, 800})
    {
        page.reset();
        services = std::make_unique<ChatServices>(std::make_unique<SupabaseClient>(
            backend->url(),
            QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl"),
            std::make_unique<MemorySessionStore>()));
        services->chat->setUserId(vaultUser);
        if (which == Tab::Vault) {
            auto* vault =
                new VaultView(vaultUser, *services->chat,
                              VaultViewServices{services->vault.get(), services->strings.get(),
                                                services->previewLoader.get()});
            page.reset(vault);
            page->resize(size);
            page->show();
            QTRY_COMPARE(vault->viewModel().items().size(), 1);
        } else {
            TemplatesViewServices with{services->vault.get(),
                                       nullptr,
                                       services->strings.get(),
                                       {},
                                       services->previewLoader.get()};
            auto* templates = new TemplatesView(vaultUser, *services->chat, with);
            page.reset(templates);
            page->resize(size);
            page->show();
            QTRY_VERIFY(!templates->isLoading());
            QTRY_COMPARE(templates->templates().size(), 1);
        }
    }

    // Opens the document from the tab's list, as a click on its card does.
    VaultDocumentDetailView* openPanel()
    {
        if (auto* vault = qobject_cast<VaultView*>(page.get())) {
            vault->setSelectedDocument(vault->viewModel().items()[0]);
            return vault->detailPanel();
        }
        auto* templates = qobject_cast<TemplatesView*>(page.get());
        templates->openTemplate(templates->templates()[0]);
        return qobject_cast<VaultDocumentDetailView*>(templates->detailPanel());
    }

    bool panelOpen() const
    {
        if (auto* vault = qobject_cast<VaultView*>(page.get()))
            return vault->selectedDocument().has_value();
        return qobject_cast<TemplatesView*>(page.get())->detailPanel() != nullptr;
    }

    QList<RecordingBackend::Request> patches() const
    {
        return backend->requestsTo("PATCH", documentsPath);
    }

    static bool answered(const InteractiveResponse& answers, const QString& id)
    {
        return answers.sliderValues && answers.sliderValues->contains(id);
    }

private Q_SLOTS:
    void initTestCase()
    {
        Fonts::registerBundledFonts();
        Motion::setEnabled(false);
    }
    void init()
    {
        backend = std::make_unique<RecordingBackend>();
        QVERIFY(backend->start());
        backend->script("GET", foldersPath, 200, QJsonArray{});
        form = vaultDocument(QStringLiteral("Kick-off"), VaultCategory::Template);
        form.interactiveElements = questionForm(0, 10);
    }
    void cleanup()
    {
        page.reset();
        services.reset();
        backend.reset();
    }

    // Each change of an answer is stored, whichever tab's panel it was given in: a burst ends
    // with the newest stored (one write at a time, only the newest waiting), also when the panel
    // was closed right after the last change; the panel opened again, and the panel of a new run
    // reading what the backend holds, show those answers with nothing left to save.
    void everyChangeIsStored_data()
    {
        QTest::addColumn<Tab>("tab");
        QTest::addColumn<QString>("then");
        for (const auto& [tab, name] :
             {std::pair{Tab::Vault, "Vault"}, std::pair{Tab::Templates, "Templates"}}) {
            QTest::addRow("%s, closed at once", name) << tab << "close";
            QTest::addRow("%s, opened again", name) << tab << "reopen";
            QTest::addRow("%s, a new run", name) << tab << "restart";
        }
    }
    void everyChangeIsStored()
    {
        QFETCH(Tab, tab);
        QFETCH(QString, then);
        store(std::nullopt);
        start(tab);
        backend->script("PATCH", documentsPath, jsonReply(204, {}, true));
        backend->script("PATCH", documentsPath, jsonReply(204));

        VaultDocumentDetailView* panel = openPanel();
        QVERIFY(panel && panel->formView());
        InteractiveResponseView* answers = panel->formView();
        auto* slider = qobject_cast<SliderElementView*>(answers->elementViews()[1]);
        // The slider rests in the middle, which nobody answered: nothing is stored on opening.
        QCOMPARE(slider->valueText(), QStringLiteral("5"));
        QTest::qWait(50);
        QCOMPARE(patches().size(), 0);
        QVERIFY(!panel->hasUnsavedChanges());

        QTest::mouseClick(qobject_cast<ToggleElementView*>(answers->elementViews()[0])->control(),
                          Qt::LeftButton);
        QTRY_COMPARE(patches().size(), 1);
        slider->slider()->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(slider->slider(), Qt::Key_Right);
        const InteractiveResponse newest = answers->responses();
        QCOMPARE(newest.toggleValues->value("notify"), true);
        QCOMPARE(newest.sliderValues->value("budget"), 8.0);
        QVERIFY(!panel->hasUnsavedChanges());
        if (then == QLatin1String("close")) {
            QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
            QVERIFY(!panelOpen());
        }
        // While the first write is on its way the others wait, and only the newest is sent.
        QTest::qWait(50);
        QCOMPARE(patches().size(), 1);
        backend->releaseHeld();
        QTRY_COMPARE(patches().size(), 2);
        QCOMPARE(patches()[1].queryValue("id").toLower(), "eq." + lowerId(form.id));
        QCOMPARE(writtenAnswers(patches()[1]), std::optional(newest));

        if (then == QLatin1String("reopen")) {
            QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
            QVERIFY(!panelOpen());
        } else if (then == QLatin1String("restart")) {
            store(writtenAnswers(patches().constLast()));
            start(tab);
        }
        if (then != QLatin1String("close")) {
            panel = openPanel();
            QVERIFY(panel && panel->formView());
            QCOMPARE(panel->formView()->responses(), newest);
            QCOMPARE(
                qobject_cast<SliderElementView*>(panel->formView()->elementViews()[1])->valueText(),
                QStringLiteral("8"));
            QVERIFY(!panel->hasUnsavedChanges());
        }
        QTest::qWait(50);
        QCOMPARE(patches().size(), 2);
    }

    // The wheel turned over a slider while the user scrolls the panel scrolls the panel, also
    // when a click gave the slider focus; the slider takes it once the keyboard brought focus
    // to it.
    void sliderTakesTheWheelOnlyWithFocus_data()
    {
        QTest::addColumn<Tab>("tab");
        QTest::addColumn<QString>("focus");
        QTest::newRow("Vault, scrolling past") << Tab::Vault << "none";
        QTest::newRow("Vault, slider clicked") << Tab::Vault << "click";
        QTest::newRow("Vault, slider reached by Tab") << Tab::Vault << "keyboard";
        QTest::newRow("Templates, scrolling past") << Tab::Templates << "none";
        QTest::newRow("Templates, slider clicked") << Tab::Templates << "click";
        QTest::newRow("Templates, slider reached by Tab") << Tab::Templates << "keyboard";
    }
    void sliderTakesTheWheelOnlyWithFocus()
    {
        QFETCH(Tab, tab);
        QFETCH(QString, focus);
        const bool focused = focus == QLatin1String("keyboard");
        store(std::nullopt);
        // Short enough that the panel scrolls.
        start(tab, {900, 420});
        backend->script("PATCH", documentsPath, jsonReply(204));
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        VaultDocumentDetailView* panel = openPanel();
        QVERIFY(panel && panel->formView());
        auto* slider = qobject_cast<SliderElementView*>(panel->formView()->elementViews()[1]);
        auto* scroll = panel->findChild<QScrollArea*>();
        QVERIFY(scroll);
        // Once the panel's column is laid out, down to the form's last button.
        QWidget* content = scroll->widget();
        QWidget* last = panel->formView()->submitButton();
        QTRY_VERIFY(
            last->mapTo(content, QPoint()).y() >
                slider->slider()->mapTo(content, QPoint(0, slider->slider()->height())).y() &&
            last->mapTo(content, QPoint(0, last->height())).y() <= content->height());
        scroll->ensureWidgetVisible(slider->slider());
        QScrollBar* bar = scroll->verticalScrollBar();
        const int scrolled = bar->value();
        QVERIFY(scrolled < bar->maximum());
        if (focus != QLatin1String("none")) {
            slider->slider()->setFocus(focused ? Qt::TabFocusReason : Qt::MouseFocusReason);
            QVERIFY(slider->slider()->hasFocus());
        }

        wheelDown(slider->slider());
        if (focused) {
            QCOMPARE(bar->value(), scrolled);
            QVERIFY(answered(panel->formView()->responses(), "budget"));
            QTRY_COMPARE(patches().size(), 1);
        } else {
            QVERIFY(bar->value() > scrolled);
            QVERIFY(!answered(panel->formView()->responses(), "budget"));
            QCOMPARE(slider->valueText(), QStringLiteral("5"));
            QTest::qWait(50);
            QCOMPARE(patches().size(), 0);
        }
    }
};

QTEST_MAIN(PanelAnswersTest)
#include "PanelAnswersTest.moc"
