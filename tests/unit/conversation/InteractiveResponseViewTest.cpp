#include "../../support/RecordingBackend.h"

#include "backend/VaultService.h"
#include "conversation/InteractiveResponseView.h"
#include "conversation/MultiChoiceElementView.h"
#include "conversation/SingleChoiceElementView.h"
#include "conversation/SliderElementView.h"
#include "conversation/TextElementView.h"
#include "conversation/ToggleElementView.h"
#include "conversation/VaultAnswerWriter.h"
#include "design/Transition.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"
#include "support/RecordPrinters.h"

#include <QAbstractButton>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

using namespace zered;
using zered::testsupport::RecordingBackend;

namespace {
const QString anonKey = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2lnbmF0dXJl");
const QUuid docId = QUuid::fromString(QStringLiteral("a1b2c3d4-0000-4000-8000-00000000abcd"));
const QUuid messageId = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));

InteractiveElement element(const QString& id, InteractiveElementType type,
                           std::optional<QStringList> options = {})
{
    return {id, type, QStringLiteral("Question ") + id, options, {}, {}, {}, {}};
}

InteractiveElement slider(const QString& id, std::optional<double> min = {},
                          std::optional<double> max = {})
{
    InteractiveElement e = element(id, InteractiveElementType::Slider);
    e.min = min;
    e.max = max;
    return e;
}

template <class View>
View* viewFor(const InteractiveResponseView& form, int index)
{
    return qobject_cast<View*>(form.elementViews().at(index));
}

// A writer that stores through a Vault service on the recording backend.
struct WriterOnBackend
{
    RecordingBackend backend;
    const bool started = backend.start();
    SupabaseClient client{backend.url(), anonKey, std::make_unique<MemorySessionStore>()};
    VaultService vault{client, QUrl()};
    VaultAnswerWriter writer{[this](QUuid id, InteractiveResponse r) {
        return vault.updateInteractiveResponses(id, std::move(r));
    }};
    const QString docs = QStringLiteral("/rest/v1/vault_documents");
};

struct Reports
{
    QList<InteractiveResponse> seen;
    InteractiveResponseView::ResponsesCallback callback()
    {
        return [this](const InteractiveResponse& r) { seen.append(r); };
    }
};

bool locked(const InteractiveResponseView& form)
{
    for (FormElementView* view : form.elementViews())
        if (!view->isDisabled())
            return false;
    return true;
}
} // namespace

class InteractiveResponseViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Motion::setEnabled(false); }

    void footerFollowsOwnerAndLock_data()
    {
        QTest::addColumn<bool>("isSubmitted");
        QTest::addColumn<bool>("vault");
        QTest::addColumn<bool>("submitShown");
        QTest::addColumn<bool>("noteShown");
        QTest::newRow("open") << false << false << true << false;
        QTest::newRow("sent") << true << false << false << true;
        QTest::newRow("vault, open") << false << true << false << false;
        QTest::newRow("vault, locked") << true << true << false << false;
    }
    void footerFollowsOwnerAndLock()
    {
        QFETCH(bool, isSubmitted);
        QFETCH(bool, vault);
        QFETCH(bool, submitShown);
        QFETCH(bool, noteShown);
        VaultAnswerWriter writer(
            [](QUuid, InteractiveResponse) -> QCoro::Task<void> { co_return; });
        InteractiveResponseView form({element("t", InteractiveElementType::Toggle),
                                      element("x", InteractiveElementType::Text)},
                                     {}, vault ? std::optional(docId) : std::nullopt, isSubmitted,
                                     {}, {}, {});
        form.setVaultWriter(writer);
        form.show();
        const auto visible = [](QWidget* w) { return w && w->isVisible(); };
        QCOMPARE(visible(form.submitButton()), submitShown);
        QCOMPARE(visible(form.sentNote()), noteShown);
        QCOMPARE(locked(form), isSubmitted);
    }

    void emptyFormShowsOnlyItsFooter()
    {
        Reports reports;
        InteractiveResponseView form({}, {}, {}, false, {}, {}, reports.callback());
        form.show();
        QVERIFY(form.elementViews().isEmpty());
        QVERIFY(form.submitButton()->isVisible());
        QTest::mouseClick(form.submitButton(), Qt::LeftButton);
        QCOMPARE(reports.seen, QList<InteractiveResponse>{InteractiveResponse::withEmptyMaps()});
    }

    // A reply of thousands of questions built a widget each and stalled the window for seconds.
    void hugeFormsShowTheirFirstQuestions_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("line");
        QTest::newRow("a few") << 3 << 3 << "";
        QTest::newRow("as many as shown") << 50 << 50 << "";
        QTest::newRow("one more") << 51 << 50 << "1 more question is not shown.";
        QTest::newRow("ten thousand") << 10000 << 50 << "9,950 more questions are not shown.";
    }
    void hugeFormsShowTheirFirstQuestions()
    {
        // The count is written the way the reader's locale writes numbers.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        QFETCH(int, count);
        QFETCH(int, shown);
        QFETCH(QString, line);
        QList<InteractiveElement> elements;
        for (int i = 0; i < count; ++i)
            elements.append(element(QString::number(i), InteractiveElementType::Text));
        Reports reports;
        InteractiveResponseView form(elements, messageId, {}, false, {}, {}, reports.callback());
        form.show();
        QCOMPARE(form.elementViews().size(), shown);
        QCOMPARE(form.findChildren<FormElementView*>().size(), shown);
        QCOMPARE(form.elementViews().constLast()->element().id, QString::number(shown - 1));
        auto* more = form.findChild<QLabel*>(QStringLiteral("notShownQuestions"));
        QCOMPARE(more ? more->text() : QString(), line);
        QVERIFY(form.submitButton()->isVisible());
    }

    // An unanswered slider rests in the middle of its range, which is no answer: nothing is
    // reported or kept for it until the user moves it, by keyboard or pointer.
    void sliderStartIsNoAnswer_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("keyboard") << true;
        QTest::newRow("pointer") << false;
    }
    void sliderStartIsNoAnswer()
    {
        QFETCH(bool, byKeyboard);
        Reports reports;
        InteractiveResponse initial;
        initial.sliderValues = QMap<QString, double>{{"c", 7}};
        InteractiveResponseView form({slider("a"), slider("b", 100, 1000), slider("c")}, {}, {},
                                     false, {}, initial, reports.callback());
        form.resize(400, 600);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(reports.seen.isEmpty());
        QCOMPARE(form.responses(), initial);
        QCOMPARE(viewFor<SliderElementView>(form, 0)->valueText(), QStringLiteral("50"));
        QCOMPARE(viewFor<SliderElementView>(form, 1)->valueText(), QStringLiteral("550"));
        QCOMPARE(viewFor<SliderElementView>(form, 2)->valueText(), QStringLiteral("7"));

        QSlider* moved = viewFor<SliderElementView>(form, 0)->slider();
        if (byKeyboard) {
            QTest::keyClick(moved, Qt::Key_Right);
        } else {
            // A click on the track right of the knob.
            QTest::mouseClick(moved, Qt::LeftButton, {},
                              QPoint(moved->width() - 4, moved->height() / 2));
        }
        QCOMPARE(reports.seen.size(), 1);
        const QMap<QString, double> answered = *reports.seen.first().sliderValues;
        QCOMPARE(answered.keys(), (QList<QString>{"a", "c"}));
        QVERIFY(answered.value("a") > 50);
        QCOMPARE(viewFor<SliderElementView>(form, 0)->valueText(),
                 QString::number(answered.value("a")));
    }

    void everyEditIsOneChange()
    {
        Reports reports;
        InteractiveResponseView form(
            {element("x", InteractiveElementType::Text),
             element("m", InteractiveElementType::MultiChoice, QStringList{"A", "B"}),
             element("m", InteractiveElementType::MultiChoice, QStringList{"A", "B"})},
            {}, {}, false, {}, {}, reports.callback());
        form.show();
        QLineEdit* field = viewFor<TextElementView>(form, 0)->field();
        QTest::keyClicks(field, "abc");
        QTest::keyClick(field, Qt::Key_Backspace, Qt::ControlModifier);
        QStringList typed;
        for (const InteractiveResponse& r : reports.seen)
            typed.append(r.textValues->value("x"));
        QCOMPARE(typed, (QStringList{"a", "ab", "abc", ""}));
        QVERIFY(form.responses().textValues->contains("x"));

        // Two elements with one id share their answer; an emptied list keeps its key.
        auto* first = viewFor<MultiChoiceElementView>(form, 1);
        auto* second = viewFor<MultiChoiceElementView>(form, 2);
        QTest::mouseClick(first->rows().at(1), Qt::LeftButton);
        QVERIFY(second->rows().at(1)->isSelected());
        QTest::mouseClick(second->rows().at(1), Qt::LeftButton);
        QCOMPARE(form.responses().multiChoiceValues, (QMap<QString, QStringList>{{"m", {}}}));
        QCOMPARE(reports.seen.size(), 6);
    }

    void submitWithCallbackReportsAndStaysOpen()
    {
        Reports reports;
        int chatCalls = 0;
        InteractiveResponseView form(
            {element("t", InteractiveElementType::Toggle)}, messageId, {}, false,
            [&](const QUuid&, const InteractiveResponse&, const QList<InteractiveElement>&) {
                ++chatCalls;
                return true;
            },
            {}, reports.callback());
        form.show();
        QTest::mouseClick(viewFor<ToggleElementView>(form, 0)->control(), Qt::LeftButton);
        QTest::mouseClick(form.submitButton(), Qt::LeftButton);
        QTest::mouseClick(form.submitButton(), Qt::LeftButton);
        QCOMPARE(reports.seen.size(), 3);
        QCOMPARE(reports.seen.at(1), reports.seen.at(2));
        QCOMPARE(reports.seen.at(2).toggleValues, (QMap<QString, bool>{{"t", true}}));
        QCOMPARE(chatCalls, 0);
        QVERIFY(!form.isLocked() && form.submitButton()->isVisible());
    }

    void chatSubmitLocksOnlyWhenSent_data()
    {
        QTest::addColumn<bool>("withMessage");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<int>("calls");
        QTest::addColumn<bool>("lockedAfter");
        QTest::newRow("sent") << true << true << 1 << true;
        QTest::newRow("nothing to send") << true << false << 1 << false;
        QTest::newRow("no message id") << false << true << 0 << false;
    }
    void chatSubmitLocksOnlyWhenSent()
    {
        QFETCH(bool, withMessage);
        QFETCH(bool, sends);
        QFETCH(int, calls);
        QFETCH(bool, lockedAfter);
        const QList<InteractiveElement> elements{
            element("c", InteractiveElementType::SingleChoice, QStringList{"A", "B"})};
        QList<std::tuple<QUuid, InteractiveResponse, QList<InteractiveElement>>> submitted;
        InteractiveResponseView form(
            elements, withMessage ? std::optional(messageId) : std::nullopt, {}, false,
            [&](const QUuid& id, const InteractiveResponse& r, const QList<InteractiveElement>& e) {
                submitted.append({id, r, e});
                return sends;
            },
            {}, {});
        form.show();
        QTest::mouseClick(viewFor<SingleChoiceElementView>(form, 0)->chips().at(1), Qt::LeftButton);
        QTest::mouseClick(form.submitButton(), Qt::LeftButton);
        QCOMPARE(submitted.size(), calls);
        if (calls) {
            QCOMPARE(std::get<0>(submitted.first()), messageId);
            QCOMPARE(std::get<1>(submitted.first()).singleChoiceValues,
                     (QMap<QString, QString>{{"c", "B"}}));
            QCOMPARE(std::get<2>(submitted.first()), elements);
        }
        QCOMPARE(form.isLocked(), lockedAfter);
        QCOMPARE(locked(form), lockedAfter);
        QCOMPARE(form.sentNote()->isVisible(), lockedAfter);
        QCOMPARE(form.submitButton()->isVisible(), !lockedAfter);
    }

    void vaultWritesGoOneAtATimeNewestNext()
    {
        WriterOnBackend w;
        QVERIFY(w.started);
        RecordingBackend& backend = w.backend;
        VaultAnswerWriter& writer = w.writer;
        const QString& docs = w.docs;
        QSignalSpy settled(&writer, &VaultAnswerWriter::settled);
        backend.script("PATCH", docs, RecordingBackend::Reply{204, {}, {}, true});

        Reports reports;
        auto form = std::make_unique<InteractiveResponseView>(
            QList<InteractiveElement>{slider("s"), element("x", InteractiveElementType::Text)},
            std::nullopt, docId, false, InteractiveResponseView::ChatSubmit{}, std::nullopt,
            reports.callback());
        form->setVaultWriter(writer);
        form->show();
        QVERIFY(!form->submitButton());
        QTest::keyClicks(viewFor<TextElementView>(*form, 1)->field(), "abc");
        QCOMPARE(reports.seen.size(), 3);

        const auto sent = [&] {
            QList<QJsonObject> bodies;
            for (const auto& r : backend.requestsTo("PATCH", docs))
                bodies.append(r.json().toObject().value("interactive_responses").toObject());
            return bodies;
        };
        QVERIFY(QTest::qWaitFor([&] { return sent().size() == 1; }));
        QTest::qWait(50);
        QCOMPARE(sent().size(), 1);
        // The untouched slider is no answer.
        QVERIFY(sent().at(0).value("sliderValues").toObject().isEmpty());
        QCOMPARE(sent().at(0).value("textValues").toObject().value("x").toString(),
                 QStringLiteral("a"));
        QCOMPARE(backend.requestsTo("PATCH", docs).at(0).queryValue("id"),
                 "eq." + docId.toString(QUuid::WithoutBraces).toUpper());

        backend.releaseHeld();
        QVERIFY(QTest::qWaitFor([&] { return sent().size() == 2; }));
        QCOMPARE(sent().at(1).value("textValues").toObject().value("x").toString(),
                 QStringLiteral("abc"));

        // The form goes; what it asked for is still stored, newest last.
        QTest::keyClick(viewFor<TextElementView>(*form, 1)->field(), Qt::Key_D);
        form.reset();
        backend.releaseHeld();
        QVERIFY(QTest::qWaitFor([&] { return sent().size() == 3; }));
        QCOMPARE(sent().at(2).value("textValues").toObject().value("x").toString(),
                 QStringLiteral("abcd"));
        backend.releaseHeld();
        QVERIFY(settled.wait());
        QVERIFY(!writer.isBusy(docId));
        QCOMPARE(sent().size(), 3);
    }

    // Once a document's writes are done, the writer tells whether the newest answers were
    // stored, and if not why: an older set refused is no failure once a newer one is stored.
    void writerTellsWhetherTheNewestAnswersWereStored_data()
    {
        // One reply per write, the first held until the second write is asked for; none: the
        // backend is gone. `failure` is empty once stored, "*" for any reason.
        QTest::addColumn<QList<int>>("replies");
        QTest::addColumn<QString>("failure");
        QTest::newRow("refused") << QList<int>{503} << QStringLiteral("Service unavailable");
        QTest::newRow("backend gone") << QList<int>{} << QStringLiteral("*");
        QTest::newRow("refused, then a newer set stored") << QList<int>{503, 204} << QString();
        QTest::newRow("stored, then a newer set refused")
            << QList<int>{204, 503} << QStringLiteral("Service unavailable");
    }
    void writerTellsWhetherTheNewestAnswersWereStored()
    {
        QFETCH(QList<int>, replies);
        QFETCH(QString, failure);
        WriterOnBackend w;
        QVERIFY(w.started);
        QSignalSpy settled(&w.writer, &VaultAnswerWriter::settled);
        for (qsizetype i = 0; i < replies.size(); ++i)
            w.backend.script(
                "PATCH", w.docs,
                RecordingBackend::Reply{replies[i],
                                        replies[i] < 300 ? QByteArray()
                                                         : R"({"message":"Service unavailable"})",
                                        "application/json", i == 0 && replies.size() > 1});
        if (replies.isEmpty())
            w.backend.stop();

        InteractiveResponse answers = InteractiveResponse::withEmptyMaps();
        w.writer.save(docId, answers);
        if (replies.size() > 1) {
            QVERIFY(
                QTest::qWaitFor([&] { return w.backend.requestsTo("PATCH", w.docs).size() == 1; }));
            answers.textValues = QMap<QString, QString>{{"x", "newer"}};
            w.writer.save(docId, answers);
            w.backend.releaseHeld();
        }
        QVERIFY(settled.wait());
        QCOMPARE(settled.size(), 1);
        QCOMPARE(settled[0].size(), 2);
        QCOMPARE(settled[0][0].value<QUuid>(), docId);
        const auto told = settled[0][1].value<std::optional<QString>>();
        if (failure.isEmpty())
            QVERIFY2(!told, qPrintable(told.value_or(QString())));
        else if (failure == QLatin1String("*"))
            QVERIFY(told && !told->isEmpty());
        else
            QCOMPARE(told, std::optional(failure));
        QCOMPARE(w.backend.requestsTo("PATCH", w.docs).size(), replies.size());
    }

    void failedWriteDoesNotStopTheQueue()
    {
        int calls = 0;
        QList<InteractiveResponse> stored;
        VaultAnswerWriter writer([&](QUuid, InteractiveResponse r) -> QCoro::Task<void> {
            if (++calls == 1)
                throw Error(Error::Kind::Network, QStringLiteral("offline"));
            stored.append(r);
            co_return;
        });
        InteractiveResponse a = InteractiveResponse::withEmptyMaps();
        writer.save(docId, a);
        a.textValues = QMap<QString, QString>{{"x", "later"}};
        writer.save(docId, a);
        QVERIFY(!writer.isBusy(docId));
        QCOMPARE(stored, QList<InteractiveResponse>{a});
    }
};

QTEST_MAIN(InteractiveResponseViewTest)
#include "InteractiveResponseViewTest.moc"
