#pragma once

// What a user does in a document's panel to change the document, in either tab that opens one
// (the Vault's, the Templates'), and what the panel keeps of it while the change is not stored.
// Header only: the tests that include it link the panel.
#include "conversation/InteractiveResponseView.h"
#include "conversation/RichMessageView.h"
#include "conversation/ToggleElementView.h"
#include "design/PillButton.h"
#include "vault/DocumentFolderMenu.h"
#include "vault/VaultDocumentDetailView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace zered::testsupport {

// The rows of a table of the panel's changes ("change", and "reachable": false for the rows with
// the backend gone), each change once, and those of `unreachable` again with the backend gone.
inline void addPanelChanges(const QStringList& unreachable)
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("reachable");
    for (const char* change : {"title", "save", "folder", "tags"})
        QTest::newRow(change) << QString::fromLatin1(change) << true;
    for (const QString& change : unreachable)
        QTest::newRow(qPrintable(change + QStringLiteral(", backend gone"))) << change << false;
}

// Makes `change` in the panel of a document titled `title`: a rename to "<title> renamed", a save
// of "<title> saved" with the text "new text", a move to the menu's first folder, the tag
// "urgent" added, or the answer to the form's first question (a toggle) turned over. Made again
// after a refusal, it sends what the panel kept.
inline void changeInPanel(VaultDocumentDetailView* panel, const QString& change,
                          const QString& title)
{
    if (change == QLatin1String("answers")) {
        auto* toggle = qobject_cast<ToggleElementView*>(panel->formView()->elementViews().at(0));
        QTest::mouseClick(toggle->control(), Qt::LeftButton);
    } else if (change == QLatin1String("title")) {
        if (!panel->isEditingTitle())
            panel->titleEditButton()->click();
        panel->titleField()->selectAll();
        QTest::keyClicks(panel->titleField(), title + QStringLiteral(" renamed"));
        QTest::keyClick(panel->titleField(), Qt::Key_Return);
    } else if (change == QLatin1String("save")) {
        panel->setEditedTitle(title + QStringLiteral(" saved"));
        panel->updateDraftContent(QStringLiteral("new text"));
        panel->saveButton()->click();
    } else if (change == QLatin1String("folder")) {
        panel->changeFolderButton()->click();
        panel->folderMenu()->entries().at(1)->click();
    } else {
        if (!panel->isEditingTags()) {
            panel->tagsEditButton()->click();
            QTest::keyClicks(panel->tagField(), QStringLiteral("urgent"));
            QTest::keyClick(panel->tagField(), Qt::Key_Return);
        }
        panel->tagsSaveButton()->click();
    }
}

// How the panel's note of a change not stored begins.
inline QString notStoredPrefix(const QString& change)
{
    return change == QLatin1String("title")     ? QStringLiteral("Failed to rename: ")
           : change == QLatin1String("save")    ? QStringLiteral("Failed to save: ")
           : change == QLatin1String("folder")  ? QStringLiteral("Failed to move: ")
           : change == QLatin1String("answers") ? QStringLiteral("Failed to save answers: ")
                                                : QStringLiteral("Failed to update tags: ");
}

// The panel tells, once the answer is in, that `change` was not stored and why (the backend's
// 503 "Service unavailable" when `reachable`). The caller checks QTest::currentTestFailed().
inline void verifyToldNotStored(VaultDocumentDetailView* panel, const QString& change,
                                bool reachable)
{
    QTRY_VERIFY(!panel->notStoredText().isEmpty());
    QVERIFY(panel->notStoredNote()->isVisible());
    const QString prefix = notStoredPrefix(change);
    QVERIFY2(panel->notStoredText().startsWith(prefix), qPrintable(panel->notStoredText()));
    if (reachable)
        QCOMPARE(panel->notStoredText(), prefix + QStringLiteral("Service unavailable"));
}

// The panel, like each of `shown` (the tab's own copies), shows the stored document: titled
// `title`, with `content`, no folder and `tags`. The caller checks QTest::currentTestFailed().
inline void verifyShowsStored(VaultDocumentDetailView* panel, QList<VaultDocument> shown,
                              const QString& title, const QString& content, const QStringList& tags)
{
    shown.prepend(panel->document());
    for (const VaultDocument& document : std::as_const(shown)) {
        QCOMPARE(document.title, title);
        QCOMPARE(document.contentText, std::optional<QString>(content));
        QVERIFY(!document.folderId);
        QCOMPARE(document.tags, tags);
    }
    QCOMPARE(panel->titleLabel()->text(), title);
    QVERIFY(!panel->currentFolderId());
    QCOMPARE(panel->folderNameLabel()->text(), QStringLiteral("No folder"));
}

// What the user typed for `change` (see changeInPanel) is in the panel to send again; `tags` are
// the document's stored ones. The caller checks QTest::currentTestFailed() after.
inline void verifyKeptToSendAgain(VaultDocumentDetailView* panel, const QString& change,
                                  const QString& title, const QStringList& tags)
{
    if (change == QLatin1String("title")) {
        QVERIFY(panel->isEditingTitle());
        QCOMPARE(panel->titleField()->text(), title + QStringLiteral(" renamed"));
    } else if (change == QLatin1String("save")) {
        QCOMPARE(panel->editedTitle(), title + QStringLiteral(" saved"));
        QCOMPARE(panel->draftContent(), QStringLiteral("new text"));
    } else if (change == QLatin1String("tags")) {
        QVERIFY(panel->isEditingTags());
        QCOMPARE(panel->draftTags(), tags + QStringList{QStringLiteral("urgent")});
        QVERIFY(panel->tagsSaveButton()->isVisible());
    }
    if (change == QLatin1String("title") || change == QLatin1String("save"))
        QVERIFY(panel->saveButton()->isVisible());
}

// The rows of a table of a form's answers not stored: "meanwhile" says what became of the panel
// before the refusal came (nothing: it still shows the document; "closed"; "another": it shows
// another document), "reachable" is false for the row with the backend gone.
inline void addAnswerRefusals()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("panel showing") << QString() << true;
    QTest::newRow("panel showing, backend gone") << QString() << false;
    QTest::newRow("panel closed") << QStringLiteral("closed") << true;
    QTest::newRow("another document shown") << QStringLiteral("another") << true;
}

// The panel's form shows `answers`. The caller checks QTest::currentTestFailed() after.
inline void verifyFormShows(VaultDocumentDetailView* panel, const InteractiveResponse& answers)
{
    QVERIFY(panel->formView());
    QCOMPARE(panel->formView()->responses(), answers);
    QCOMPARE(panel->draftResponses(), answers);
    auto* toggle = qobject_cast<ToggleElementView*>(panel->formView()->elementViews().at(0));
    QCOMPARE(toggle->control()->isChecked(),
             answers.toggleValues.value_or(QMap<QString, bool>()).value(toggle->element().id));
}

// The panel tells that a form's answers were not stored (see verifyToldNotStored) and shows
// `answers`, nothing to save. The caller checks QTest::currentTestFailed() after.
inline void verifyAnswersToldNotStored(VaultDocumentDetailView* panel,
                                       const InteractiveResponse& answers, bool reachable)
{
    QVERIFY(panel);
    verifyToldNotStored(panel, QStringLiteral("answers"), reachable);
    if (QTest::currentTestFailed())
        return;
    verifyFormShows(panel, answers);
    QVERIFY(!panel->hasUnsavedChanges());
}

// The rows of a table of edits left in a panel of the document titled "Call list" with the text
// "- [ ] call back" and the tag "a" ("edit": the title being typed, a ticked box, the tags being
// edited, or nothing), with a column `twist`, false in them and true in a last row `twistRow`, of
// the title being typed.
inline void addPanelEdits(const char* twist, const char* twistRow)
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>(twist);
    QTest::newRow("title being typed") << QStringLiteral("title") << false;
    QTest::newRow("a ticked box") << QStringLiteral("text") << false;
    QTest::newRow("tags being edited") << QStringLiteral("tags") << false;
    QTest::newRow("nothing typed") << QString() << false;
    QTest::newRow(twistRow) << QStringLiteral("title") << true;
}

// Leaves `edit` (see addPanelEdits) in the panel, nothing stored.
inline void leaveEditInPanel(VaultDocumentDetailView* panel, const QString& edit)
{
    if (edit == QLatin1String("title")) {
        panel->titleEditButton()->click();
        QTest::keyClicks(panel->titleField(), QStringLiteral(" (draft)"));
    } else if (edit == QLatin1String("text")) {
        panel->updateDraftContent(QStringLiteral("- [x] call back"));
    } else if (edit == QLatin1String("tags")) {
        panel->tagsEditButton()->click();
        QTest::keyClicks(panel->tagField(), QStringLiteral("later"));
        QTest::keyClick(panel->tagField(), Qt::Key_Return);
        QTest::keyClicks(panel->tagField(), QStringLiteral("half"));
    }
}

// The panel shows `edit` as it was left. The caller checks QTest::currentTestFailed() after.
inline void verifyEditBack(VaultDocumentDetailView* panel, const QString& edit)
{
    if (edit == QLatin1String("title")) {
        QVERIFY(panel->isEditingTitle());
        QCOMPARE(panel->titleField()->text(), QStringLiteral("Call list (draft)"));
    } else if (edit == QLatin1String("text")) {
        QCOMPARE(panel->draftContent(), QStringLiteral("- [x] call back"));
        QCOMPARE(panel->noteView()->content(), QStringLiteral("- [x] call back"));
    } else {
        QVERIFY(panel->isEditingTags());
        QCOMPARE(panel->draftTags(), (QStringList{QStringLiteral("a"), QStringLiteral("later")}));
        QCOMPARE(panel->tagField()->text(), QStringLiteral("half"));
        QVERIFY(panel->tagsSaveButton()->isVisible());
    }
    if (edit != QLatin1String("tags"))
        QVERIFY(panel->saveButton()->isVisible());
}

// The rows of a table of edits (see addPanelEdits, nothing typed aside) and the ways the panel
// is left with one: "way" is "close" (its button), "Escape", "backdrop" (a click on the dimmed
// page beside the card) or "another" (the host shows another document in it).
inline void addWaysOut()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("way");
    for (const char* edit : {"title", "text", "tags"})
        for (const char* way : {"close", "Escape", "backdrop", "another"})
            QTest::addRow("%s, %s", edit, way)
                << QString::fromLatin1(edit) << QString::fromLatin1(way);
}

// Leaves the panel by `way` (see addWaysOut) when the panel itself does it ("another" is the
// host's): as the user does, with the keyboard where the edit left it.
inline void leavePanel(VaultDocumentDetailView* panel, const QString& way)
{
    if (way == QLatin1String("close")) {
        QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    } else if (way == QLatin1String("Escape")) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus && (focus == panel || panel->isAncestorOf(focus)));
        QTest::keyClick(focus, Qt::Key_Escape);
    } else if (way == QLatin1String("backdrop")) {
        const QPoint beside(panel->cardGeometry().left() / 2, panel->height() / 2);
        QVERIFY(!panel->cardGeometry().contains(beside));
        QTest::mouseClick(panel, Qt::LeftButton, {}, beside);
    }
}

} // namespace zered::testsupport
