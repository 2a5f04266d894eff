#include "../../support/UserActions.h"
#include "DashboardFixture.h"

#include "../../support/IdleProbe.h"
#include "../../support/SteppedTime.h"

#include "dashboard/AddTemplateView.h"
#include "dashboard/TemplatesViewMemory.h"
#include "design/AnimationActivity.h"
#include "design/PillButton.h"
#include "design/Transition.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

using namespace zered;
using zered::testsupport::IdleProbe;
using zered::testsupport::SteppedTime;

class AddTemplateViewTest : public QObject
{
    Q_OBJECT
    QWidget* host = nullptr;
    QList<VaultDocument> saved;
    int dismissals = 0;

    AddTemplateView* makeSheet()
    {
        auto* sheet = new AddTemplateView(
            QUuid::fromString(QStringLiteral("{6f9619ff-8b86-4011-b42d-00c04fc964ff}")),
            [this](const VaultDocument& d) { saved.append(d); }, [this] { ++dismissals; }, host);
        sheet->show();
        return sheet;
    }

private Q_SLOTS:
    void init()
    {
        host = new QWidget;
        host->resize(900, 760);
        host->show();
        saved.clear();
        dismissals = 0;
    }
    void cleanup() { delete host; }

    // What a tag entry commits, typed (space or comma ends it) or submitted with Return.
    void commitTagInput_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("submit");
        QTest::addColumn<QStringList>("tags");
        QTest::newRow("space commits")
            << QStringList{} << "design " << false << QStringList{"design"};
        QTest::newRow("comma commits, slash removed")
            << QStringList{} << "/design," << false << QStringList{"design"};
        QTest::newRow("one slash removed") << QStringList{} << "//x" << true << QStringList{"/x"};
        QTest::newRow("trimmed before the slash")
            << QStringList{} << "  /x  " << true << QStringList{"x"};
        QTest::newRow("inner space kept") << QStringList{} << "/ x" << true << QStringList{" x"};
        QTest::newRow("only separators") << QStringList{} << "/ ,," << true << QStringList{};
        QTest::newRow("case-sensitive")
            << QStringList{"design"} << "Design" << true << QStringList{"design", "Design"};
        QTest::newRow("duplicate ignored")
            << QStringList{"design"} << "design" << true << QStringList{"design"};
        QTest::newRow("pasted comma stays") << QStringList{} << "a,b" << true << QStringList{"a,b"};
        // Typed on while the first chip's row is still opening.
        QTest::newRow("several typed at once") << QStringList{} << "alpha beta,gamma " << false
                                               << QStringList{"alpha", "beta", "gamma"};
    }
    void commitTagInput()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, typed);
        QFETCH(bool, submit);
        QFETCH(QStringList, tags);
        AddTemplateView* sheet = makeSheet();
        for (const QString& tag : existing) {
            sheet->tagField()->setText(tag);
            sheet->commitTagInput();
        }
        if (submit) {
            sheet->tagField()->setText(typed);
            QTest::keyClick(sheet->tagField(), Qt::Key_Return);
        } else {
            QTest::keyClicks(sheet->tagField(), typed);
        }
        QCOMPARE(sheet->tags(), tags);
        QCOMPARE(sheet->tagInput(), QString());
        QCOMPARE(sheet->tagChips().size(), tags.size());
    }

    // A tag added comes in with its spring: the first one with the row of chips opening under
    // the field (what lies below moves down with it), a later one fading in; removing one takes
    // it away at once. At rest nothing moves and no chip carries an effect.
    void aTagAddedMovesARemovedOneDoesNot()
    {
        AddTemplateView* sheet = makeSheet();
        QVERIFY(QTest::qWaitForWindowExposed(host));
        QWidget* editor = sheet->contentEditor();
        // Where the editor is once every layout has followed (one level a pass).
        const auto editorTop = [&] {
            for (int level = 0; level < 12; ++level)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return editor->mapTo(sheet, QPoint()).y();
        };
        const int withoutTags = editorTop();
        SteppedTime time;
        const auto frames = [&](const std::function<qreal()>& seen) {
            QList<qreal> values;
            do {
                time.advanceBy(16);
                values.append(seen());
            } while (AnimationActivity::shared().isAnyRunning() && values.size() < 100);
            return values;
        };

        QTest::keyClicks(sheet->tagField(), "design ");
        QCOMPARE(sheet->tagChips().size(), 1);
        const QList<qreal> opening = frames([&] { return qreal(editorTop()); });
        const int withTags = editorTop();
        QVERIFY2(withTags > withoutTags + 20,
                 qPrintable(QStringLiteral("%1 -> %2").arg(withoutTags).arg(withTags)));
        QVERIFY(std::count_if(opening.cbegin(), opening.cend(), [&](qreal y) {
                    return y > withoutTags + 3 && y < withTags - 3;
                }) >= 3);

        QTest::keyClicks(sheet->tagField(), "ux ");
        QWidget* second = sheet->tagChips().constLast();
        const auto opacity = [second] {
            auto* effect = qobject_cast<TransitionEffect*>(second->graphicsEffect());
            return effect ? effect->opacity() : 1.0;
        };
        QVERIFY(opacity() < 0.1);
        const QList<qreal> fadingIn = frames(opacity);
        QVERIFY(std::count_if(fadingIn.cbegin(), fadingIn.cend(),
                              [](qreal o) { return o > 0.1 && o < 0.9; }) >= 3);
        QVERIFY(!second->graphicsEffect());
        QCOMPARE(editorTop(), withTags);

        // Removed at once: the chip, then the row with the last one.
        for (const int left : {1, 0}) {
            auto* remove = sheet->tagChips().constLast()->findChild<PillButton*>();
            QTest::mouseClick(remove, Qt::LeftButton);
            QCOMPARE(sheet->tagChips().size(), left);
            QVERIFY(!AnimationActivity::shared().isAnyRunning());
            QCOMPARE(editorTop(), left ? withTags : withoutTags);
        }
        // A text cursor blinks wherever focus is: not the motion's work.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        IdleProbe probe;
        QVERIFY(probe.settle());
        QCOMPARE(probe.workDuring(300), QStringList());
    }

    void saveBuildsOneTemplateAndStaysSaving()
    {
        AddTemplateView* sheet = makeSheet();
        QVERIFY(!sheet->saveButton()->isEnabled());
        QTest::keyClicks(sheet->titleField(), "  ");
        QTest::keyClicks(sheet->contentEditor(), "Review this code.");
        QTest::keyClicks(sheet->tagField(), "go ");
        QVERIFY2(sheet->saveButton()->isEnabled(), "spaces count as a title");

        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        sheet->saveTemplate();
        QCOMPARE(saved.size(), 1);
        const VaultDocument& d = saved.first();
        QCOMPARE(d.title, QStringLiteral("  "));
        QCOMPARE(d.contentText, std::optional<QString>(QStringLiteral("Review this code.")));
        QCOMPARE(d.category, VaultCategory::Template);
        QCOMPARE(d.tags, QStringList{"go"});
        QCOMPARE(d.source, std::optional<QString>(QStringLiteral("manual")));
        QCOMPARE(d.mimeType, std::optional<QString>(QStringLiteral("text/plain")));
        QVERIFY(!d.folderId && !d.fileUrl && !d.interactiveResponses);

        // Saving: the backdrop and Escape do nothing, Save stays disabled.
        QVERIFY(sheet->isSaving());
        QVERIFY(!sheet->saveButton()->isEnabled());
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(sheet, Qt::Key_Escape);
        QCOMPARE(dismissals, 0);
    }

    void failureKeepsTheFieldsAndSaysWhy()
    {
        AddTemplateView* sheet = makeSheet();
        QTest::keyClicks(sheet->titleField(), "Reviewer");
        QTest::keyClicks(sheet->contentEditor(), "Text");
        QTest::keyClicks(sheet->noteField(), "Fridays");
        sheet->saveTemplate();
        sheet->saveFailed(QStringLiteral("The network connection was lost."));
        QVERIFY(!sheet->isSaving());
        QCOMPARE(sheet->errorText(),
                 QStringLiteral("Failed to save template: The network connection was lost."));
        // Its tooltip shows the whole line where it is cut short; a screen reader hears it once.
        QVERIFY(testsupport::heardAsOutcome(sheet->findChild<QWidget*>(QStringLiteral("saveError")),
                                            sheet->errorText()));
        QCOMPARE(sheet->title(), QStringLiteral("Reviewer"));
        QCOMPARE(sheet->content(), QStringLiteral("Text"));
        QVERIFY(sheet->saveButton()->isEnabled());

        // The next try hides the old failure and hands the document over again, under the same
        // id: a first save that did store it is found by it, not stored twice.
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved[1].id, saved[0].id);
        QCOMPARE(saved[1].source, std::optional<QString>(QStringLiteral("Fridays")));
        QCOMPARE(sheet->errorText(), QString());
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        QCOMPARE(dismissals, 1);
    }

    // The owner closes the sheet once the row is in and reloads the documents; a failed insert
    // keeps the sheet, which says why.
    void ownerStoresTheDocument()
    {
        DashboardFixture f;
        f.backend.script("POST", DashboardFixture::documents,
                         DashboardFixture::reply(500, QJsonObject{{"message", "disk full"}}));
        f.backend.script("POST", DashboardFixture::documents, DashboardFixture::reply(201));
        f.backend.script("GET", DashboardFixture::documents,
                         DashboardFixture::reply(200, QJsonArray{}));
        f.model.setUserId(DashboardFixture::user);
        QTRY_COMPARE(f.backend.requestsTo("GET", DashboardFixture::documents).size(), 1);
        f.model.setIsShowingAddVaultItem(true);
        QPointer<AddTemplateView> sheet = new AddTemplateView(
            DashboardFixture::user,
            [&](const VaultDocument& d) { storeNewTemplate(d, f.vault, f.model, sheet); }, [] {},
            host);
        sheet->show();
        QTest::keyClicks(sheet->titleField(), "Reviewer");
        QTest::keyClicks(sheet->contentEditor(), "Text");

        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!sheet->isSaving());
        QVERIFY(sheet->errorText().startsWith(QStringLiteral("Failed to save template: ")));
        QVERIFY(f.model.isShowingAddVaultItem());

        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!f.model.isShowingAddVaultItem());
        QTRY_COMPARE(f.backend.requestsTo("GET", DashboardFixture::documents).size(), 2);
        QCOMPARE(f.backend.requestsTo("POST", DashboardFixture::documents).size(), 2);
        delete sheet;
    }

    // The answer to the insert is lost and the read-back cannot say whether the template was
    // stored: the sheet still up says it is not confirmed, not that it failed; a sheet closed
    // meanwhile leaves it to the Templates tab (told as not known), with what was typed kept for
    // the next sheet.
    void anUnknownOutcomeIsNotToldAsAFailure_data()
    {
        QTest::addColumn<bool>("closedMeanwhile");
        QTest::newRow("sheet up") << false;
        QTest::newRow("sheet closed") << true;
    }
    void anUnknownOutcomeIsNotToldAsAFailure()
    {
        QFETCH(bool, closedMeanwhile);
        DashboardFixture f;
        f.backend.script("GET", DashboardFixture::documents,
                         DashboardFixture::reply(200, QJsonArray{}));
        f.model.setUserId(DashboardFixture::user);
        QTRY_COMPARE(f.backend.requestsTo("GET", DashboardFixture::documents).size(), 1);
        zered::testsupport::RecordingBackend::Reply dropped;
        dropped.drop = true;
        f.backend.script("POST", DashboardFixture::documents, dropped);
        f.backend.script("GET", DashboardFixture::documents,
                         DashboardFixture::reply(503, QJsonObject{{"message", "down"}}, true));
        QPointer<AddTemplateView> sheet = new AddTemplateView(
            DashboardFixture::user,
            [&](const VaultDocument& d) { storeNewTemplate(d, f.vault, f.model, sheet); },
            [&] { sheet->hide(); }, host);
        sheet->show();
        QTest::keyClicks(sheet->titleField(), "Reviewer");
        QTest::keyClicks(sheet->contentEditor(), "Text");
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(f.backend.requestsTo("GET", DashboardFixture::documents).size(), 2);
        if (closedMeanwhile) {
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
            QVERIFY(sheet->isHidden());
        }
        TemplatesViewMemory& memory = TemplatesViewMemory::of(f.model);
        QSignalSpy kept(&memory, &TemplatesViewMemory::unsavedKept);
        f.backend.releaseHeld();
        const QString why = QStringLiteral("The connection was lost before the backend answered, "
                                           "and whether it was saved could not be checked.");
        if (!closedMeanwhile) {
            QTRY_VERIFY(!sheet->isSaving());
            QCOMPARE(sheet->errorText(), QStringLiteral("Not confirmed: ") + why);
            QCOMPARE(sheet->title(), QStringLiteral("Reviewer"));
            QVERIFY(kept.isEmpty());
            QVERIFY(!memory.takeUnsaved());
            delete sheet;
            return;
        }
        QTRY_COMPARE(kept.size(), 1);
        const std::optional<TemplatesView::UnsavedTemplate> unsaved = memory.takeUnsaved();
        QVERIFY(unsaved);
        QVERIFY(unsaved->unconfirmed);
        QCOMPARE(unsaved->reason, why);
        QCOMPARE(unsaved->document.title, QStringLiteral("Reviewer"));
        const std::optional<VaultDocument> typed = memory.takeTemplateDraft();
        QVERIFY(typed);
        QCOMPARE(typed->contentText, std::optional<QString>(QStringLiteral("Text")));
        delete sheet;
    }

    // A template not stored comes back whole in a new sheet: title, tags, prompt text and usage
    // note ("manual", the source of a template without one, is no note).
    void fillOffersATemplateAgain_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("note");
        QTest::newRow("with a note") << QStringLiteral("Fridays") << QStringLiteral("Fridays");
        QTest::newRow("without") << QStringLiteral("manual") << QString();
    }
    void fillOffersATemplateAgain()
    {
        QFETCH(QString, source);
        QFETCH(QString, note);
        VaultDocument d;
        d.id = QUuid::createUuid();
        d.title = QStringLiteral("Reviewer");
        d.contentText = QStringLiteral("Check the diff.");
        d.tags = {QStringLiteral("code"), QStringLiteral("/x")};
        d.source = source;
        AddTemplateView* sheet = makeSheet();
        sheet->fill(d);
        QCOMPARE(sheet->title(), QStringLiteral("Reviewer"));
        QCOMPARE(sheet->content(), QStringLiteral("Check the diff."));
        QCOMPARE(sheet->note(), note);
        QCOMPARE(sheet->tags(), d.tags);
        QCOMPARE(sheet->tagChips().size(), 2);
        QVERIFY(sheet->saveButton()->isEnabled());
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved[0].id, d.id);
        QCOMPARE(saved[0].tags, d.tags);
        QCOMPARE(saved[0].source, std::optional<QString>(source));
    }

    // The prompt text's placeholder lies over the editor outside any layout: it is as wide as
    // its sentence, and clicks go through it to the editor.
    void placeholderShowsItsWholeSentence()
    {
        AddTemplateView* sheet = makeSheet();
        QVERIFY(QTest::qWaitForWindowExposed(host));
        QLabel* placeholder = nullptr;
        for (QLabel* label : sheet->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("Paste the exact prompt text here..."))
                placeholder = label;
        QVERIFY(placeholder && placeholder->isVisible());
        QVERIFY(placeholder->width() >=
                placeholder->fontMetrics().horizontalAdvance(placeholder->text()));
        QVERIFY(placeholder->parentWidget()->rect().contains(placeholder->geometry()));
        QVERIFY(placeholder->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTest::keyClicks(sheet->contentEditor(), "x");
        QVERIFY(placeholder->isHidden());
    }

    void backdropDismissesWhenIdle()
    {
        AddTemplateView* sheet = makeSheet();
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(dismissals, 1);
        QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
        QCOMPARE(dismissals, 2);
    }
};

QTEST_MAIN(AddTemplateViewTest)
#include "AddTemplateViewTest.moc"
