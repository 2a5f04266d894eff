// The document detail view: unsaved changes, title edits, saving, the content choice, the folder
// menu and the tags block, and the refill of its working copies for another document.
#include "vault/VaultDocumentDetailView.h"
#include "backend/DocumentPreviewLoader.h"
#include "conversation/InteractiveResponseView.h"
#include "conversation/RichMessageView.h"
#include "design/Compositor.h"
#include "design/PillButton.h"
#include "design/Transition.h"
#include "design/ZeredStrings.h"
#include "platform/LocaleDates.h"
#include "platform/Settings.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"
#include "support/RecordPrinters.h"
#include "vault/DocumentFolderMenu.h"
#include "vault/DocumentPreviewView.h"
#include "vault/MetaBadge.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace zered;
using Choice = VaultDocumentDetailView::ContentChoice;

namespace {
const QUrl project(QStringLiteral("http://127.0.0.1:54321"));
const QString storedPdf =
    QStringLiteral("http://127.0.0.1:54321/storage/v1/object/public/vault-files/u/d.pdf");
const QUuid folderA = QUuid::fromString(QStringLiteral("f0f0f0f0-1111-4222-8333-444444444444"));
const QUuid folderB = QUuid::fromString(QStringLiteral("f0f0f0f0-1111-4222-8333-555555555555"));

VaultDocument doc()
{
    VaultDocument d;
    d.id = QUuid::fromString(QStringLiteral("a1b2c3d4-0000-4000-8000-00000000abcd"));
    d.title = QStringLiteral("Meeting");
    d.category = VaultCategory::Note;
    d.tags = {QStringLiteral("Work"), QStringLiteral("q3")};
    d.createdAt = QDateTime(QDate(2026, 1, 5), QTime(12, 0), Qt::UTC);
    d.updatedAt = d.createdAt;
    return d;
}

QList<VaultFolder> twoFolders()
{
    return {VaultFolder{folderA, {}, QStringLiteral("Clients"), std::nullopt, {}},
            VaultFolder{folderB, {}, QStringLiteral("Perso"), std::nullopt, {}}};
}

InteractiveElement toggle(const QString& id)
{
    InteractiveElement e;
    e.id = id;
    e.type = InteractiveElementType::Toggle;
    e.label = QStringLiteral("Send a copy?");
    return e;
}
} // namespace

class VaultDocumentDetailViewTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ZeredStrings> strings;
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<DocumentPreviewLoader> loader;
    std::unique_ptr<QWidget> host;

    QStringList renames;
    QList<std::tuple<QString, QString, InteractiveResponse>> saves;
    QList<std::optional<QUuid>> moves;
    QList<QStringList> tagUpdates;
    QList<InteractiveResponse> answers;
    int dismissals = 0;
    int deletions = 0;

    VaultDocumentDetailView* open(const VaultDocument& d,
                                  const QList<VaultFolder>& folders = twoFolders())
    {
        auto* view = new VaultDocumentDetailView(
            d, folders, [this] { ++dismissals; }, [this] { ++deletions; },
            [this](const QString& t) { renames << t; },
            [this](const InteractiveResponse& r) { answers << r; },
            [this](const QString& t, const QString& c, const InteractiveResponse& r) {
                saves.append({t, c, r});
            },
            [this](std::optional<QUuid> id) { moves << id; },
            [this](const QStringList& tags) { tagUpdates << tags; }, host.get(),
            DocumentDetailServices{loader.get(), strings.get()});
        view->show();
        return view;
    }

    // The symbol buttons' and the preview's names (and the tooltips that show them) that differ
    // from those of the language: none.
    static QStringList names(VaultDocumentDetailView* view, bool french)
    {
        const auto fr = [french](const char* english, const char* inFrench) {
            return QString::fromUtf8(french ? inFrench : english);
        };
        QStringList wrong;
        const auto expect = [&wrong](const QString& what, const QString& seen,
                                     const QString& expected) {
            if (seen != expected)
                wrong << what + QStringLiteral(": ") + seen;
        };
        for (auto [button, name] :
             {std::pair{view->closeButton(), fr("Close", "Fermer")},
              std::pair{view->deleteButton(), fr("Delete", "Supprimer")},
              std::pair{view->titleEditButton(), fr("Edit title", "Modifier le titre")}}) {
            expect(name, button->accessibleName(), name);
            expect(name + QStringLiteral(" tooltip"), button->toolTip(), name);
        }
        expect(QStringLiteral("tags"), view->tagsEditButton()->accessibleName(),
               fr("Edit tags", "Modifier les tags"));
        expect(QStringLiteral("preview"), view->previewView()->accessibleName(),
               fr("Document Preview", "Aperçu du document"));
        return wrong;
    }
    // The same while the tags are edited: the chips' remove buttons and the add button too.
    static QStringList editingNames(VaultDocumentDetailView* view, bool french)
    {
        QStringList wrong;
        const auto expect = [&wrong](const QString& seen, const QString& expected) {
            if (seen != expected)
                wrong << seen;
        };
        expect(view->tagsEditButton()->accessibleName(),
               french ? QStringLiteral("Fermer les tags") : QStringLiteral("Close tags"));
        expect(view->tagAddButton()->accessibleName(),
               french ? QStringLiteral("Ajouter le tag") : QStringLiteral("Add tag"));
        const QList<QWidget*> chips = view->tagChips();
        if (chips.isEmpty())
            wrong << QStringLiteral("no chips");
        for (QWidget* chip : chips) {
            auto* remove = chip->findChild<QAbstractButton*>();
            expect(remove ? remove->accessibleName() : QString(),
                   (french ? QStringLiteral("Retirer le tag ") : QStringLiteral("Remove tag ")) +
                       chip->accessibleName().mid(1));
        }
        return wrong;
    }

private Q_SLOTS:
    void initTestCase() { Motion::setEnabled(false); }
    void init()
    {
        settings = std::make_unique<Settings>(std::make_unique<QSettings>(
            dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat));
        strings = std::make_unique<ZeredStrings>(*settings);
        client = std::make_unique<SupabaseClient>(project, QStringLiteral("anon"),
                                                  std::make_unique<MemorySessionStore>());
        loader = std::make_unique<DocumentPreviewLoader>(*client);
        host = std::make_unique<QWidget>();
        host->resize(1000, 800);
        host->show();
        renames.clear();
        saves.clear();
        moves.clear();
        tagUpdates.clear();
        answers.clear();
        dismissals = deletions = 0;
    }
    void cleanup() { host.reset(); }

    void unsavedChanges_data()
    {
        QTest::addColumn<std::optional<QString>>("content");
        QTest::addColumn<std::optional<InteractiveResponse>>("responses");
        QTest::addColumn<QString>("title"); // typed into the field
        QTest::addColumn<bool>("unsaved");
        QTest::newRow("as opened") << std::optional<QString>("body")
                                   << std::optional<InteractiveResponse>() << "Meeting" << false;
        QTest::newRow("one character more")
            << std::optional<QString>("body") << std::optional<InteractiveResponse>() << "Meeting!"
            << true;
        QTest::newRow("no text, no answers")
            << std::optional<QString>() << std::optional<InteractiveResponse>() << "Meeting"
            << false;
        QTest::newRow("stored answers with absent maps")
            << std::optional<QString>() << std::optional<InteractiveResponse>(InteractiveResponse{})
            << "Meeting" << false;
        QTest::newRow("title with a trailing space")
            << std::optional<QString>() << std::optional<InteractiveResponse>() << "Meeting "
            << true;
    }
    void unsavedChanges()
    {
        QFETCH(std::optional<QString>, content);
        QFETCH(std::optional<InteractiveResponse>, responses);
        QFETCH(QString, title);
        QFETCH(bool, unsaved);
        VaultDocument d = doc();
        d.contentText = content;
        d.interactiveResponses = responses;
        VaultDocumentDetailView* view = open(d);
        QVERIFY(!view->hasUnsavedChanges());
        QVERIFY(!view->saveButton()->isVisible());
        view->startTitleEdit();
        view->titleField()->selectAll();
        QTest::keyClicks(view->titleField(), title);
        QCOMPARE(view->hasUnsavedChanges(), unsaved);
        QCOMPARE(view->saveButton()->isVisible(), unsaved);
        view->setEditedTitle(QStringLiteral("Meeting"));
        QVERIFY(!view->saveButton()->isVisible());
    }

    // With transitions on, Save grows in and shrinks away with its scale and fade whatever
    // changed the drafts, a keystroke included (it popped in at once).
    void saveComesAndGoesWithItsTransition()
    {
        Motion::setEnabled(true);
        const auto off = qScopeGuard([] { Motion::setEnabled(false); });
        VaultDocumentDetailView* view = open(doc());
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        view->startTitleEdit();
        QTest::keyClicks(view->titleField(), QStringLiteral("!"));
        QVERIFY(view->saveButton()->isVisible());
        QVERIFY2(Transition::isRunning(view->saveButton()), "Save appeared at once");
        QTRY_VERIFY(!Transition::isRunning(view->saveButton()));
        QVERIFY(view->saveButton()->isVisible());
        QTest::keyClick(view->titleField(), Qt::Key_Backspace);
        QVERIFY(Transition::isRunning(view->saveButton()));
        QTRY_VERIFY(view->saveButton()->isHidden());
    }

    void commitTitleEdit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("renamed");
        QTest::addColumn<bool>("saveShown");
        // What Save then stores: a blank title leaves the stored one, as Return does.
        QTest::addColumn<QString>("saved");
        QTest::newRow("two spaces") << "  " << QStringList{} << true << "Meeting";
        QTest::newRow("spaces kept") << " Weekly " << QStringList{" Weekly "} << true << " Weekly ";
        QTest::newRow("unchanged") << "Meeting" << QStringList{} << false << "Meeting";
        QTest::newRow("tabs only") << "\t\t" << QStringList{} << true << "Meeting";
        QTest::newRow("line break is not trimmed") << "\n" << QStringList{"\n"} << true << "\n";
    }
    void commitTitleEdit()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, renamed);
        QFETCH(bool, saveShown);
        VaultDocumentDetailView* view = open(doc());
        view->titleEditButton()->click();
        QVERIFY(view->isEditingTitle() && view->titleField()->isVisible() &&
                !view->titleLabel()->isVisible());
        view->setEditedTitle(typed);
        view->titleEditButton()->click(); // the check mark
        QVERIFY(!view->isEditingTitle());
        QCOMPARE(renames, renamed);
        QCOMPARE(view->editedTitle(), typed);
        QCOMPARE(view->saveButton()->isVisible(), saveShown);
        if (saveShown) {
            QFETCH(QString, saved);
            view->saveButton()->click();
            QCOMPARE(std::get<0>(saves.last()), saved);
            QCOMPARE(view->editedTitle(), saved);
        }
    }

    void returnCommitsTheTitle()
    {
        VaultDocumentDetailView* view = open(doc());
        view->startTitleEdit();
        view->titleField()->selectAll();
        QTest::keyClicks(view->titleField(), QStringLiteral("Notes"));
        QTest::keyClick(view->titleField(), Qt::Key_Return);
        QCOMPARE(renames, QStringList{"Notes"});
        QVERIFY(!view->isEditingTitle());
    }

    void saveSendsWorkingCopiesAndSpinsHalfASecond()
    {
        VaultDocument d = doc();
        d.contentText = QStringLiteral("- [ ] call back");
        VaultDocumentDetailView* view = open(d);
        view->setEditedTitle(QStringLiteral("Calls"));
        view->saveButton()->click();
        view->saveButton()->click();
        QCOMPARE(saves.size(), 2);
        QCOMPARE(std::get<0>(saves.first()), QStringLiteral("Calls"));
        QCOMPARE(std::get<1>(saves.first()), QStringLiteral("- [ ] call back"));
        QCOMPARE(std::get<2>(saves.first()), InteractiveResponse::withEmptyMaps());
        QVERIFY(view->isSaving());
        QTRY_VERIFY_WITH_TIMEOUT(!view->isSaving(), 2000);
    }

    void contentChoice_data()
    {
        QTest::addColumn<std::optional<QString>>("fileUrl");
        QTest::addColumn<std::optional<QString>>("mime");
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<int>("elements"); // -1: none stored
        QTest::addColumn<Choice>("choice");
        using S = std::optional<QString>;
        const S pdf("application/pdf");
        const S word("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
        QTest::newRow("pdf with text") << S(storedPdf) << pdf << S("text") << -1 << Choice::Preview;
        QTest::newRow("no mime type, text")
            << S(storedPdf) << S() << S("text") << -1 << Choice::Note;
        QTest::newRow("word with url") << S(storedPdf) << word << S() << -1 << Choice::Preview;
        QTest::newRow("word without url") << S() << word << S() << -1 << Choice::Empty;
        QTest::newRow("placeholder text counts as none")
            << S() << S("text/plain")
            << S("x (PDF content preview not yet available in this view) y") << -1 << Choice::Empty;
        QTest::newRow("empty stored form") << S() << S("text/plain") << S() << 0 << Choice::Nothing;
        QTest::newRow("stored form") << S() << S("text/plain") << S("") << 1 << Choice::Interactive;
        QTest::newRow("mime case matters")
            << S(storedPdf) << S("application/PDF") << S() << -1 << Choice::Empty;
        QTest::newRow("url that does not parse")
            << S("http://exa mple.com/%zz") << pdf << S("t") << -1 << Choice::Note;
        QTest::newRow("another host")
            << S("https://evil.example/storage/v1/object/public/vault-files/u/d.pdf") << pdf << S()
            << -1 << Choice::Empty;
        QTest::newRow("local file") << S("file:///etc/passwd") << pdf << S() << -1 << Choice::Empty;
        QTest::newRow("data url") << S("data:application/pdf;base64,JVBERi0=") << pdf << S() << -1
                                  << Choice::Empty;
        QTest::newRow("script") << S("javascript:alert(1)") << pdf << S("t") << -1 << Choice::Note;
    }
    void contentChoice()
    {
        QFETCH(std::optional<QString>, fileUrl);
        QFETCH(std::optional<QString>, mime);
        QFETCH(std::optional<QString>, text);
        QFETCH(int, elements);
        QFETCH(Choice, choice);
        VaultDocument d = doc();
        d.fileUrl = fileUrl;
        d.mimeType = mime;
        d.contentText = text;
        if (elements >= 0)
            d.interactiveElements =
                elements ? QList<InteractiveElement>{toggle("q0")} : QList<InteractiveElement>{};
        QCOMPARE(
            VaultDocumentDetailView::contentChoice(
                d, [](const QUrl& u) { return DocumentPreviewLoader::isFetchable(u, project); }),
            choice);
        VaultDocumentDetailView* view = open(d);
        QCOMPARE(view->shownContent(), choice);
        QCOMPARE(view->previewView() != nullptr, choice == Choice::Preview);
        QCOMPARE(view->noteView() != nullptr, choice == Choice::Note);
    }

    void emptyStateTellsFilesApart_data()
    {
        QTest::addColumn<std::optional<QString>>("mime");
        QTest::addColumn<QString>("heading");
        QTest::newRow("pdf") << std::optional<QString>("application/pdf")
                             << "File not yet uploaded";
        QTest::newRow("word") << std::optional<QString>("application/msword")
                              << "File not yet uploaded";
        QTest::newRow("no type") << std::optional<QString>() << "No text content available";
    }
    void emptyStateTellsFilesApart()
    {
        QFETCH(std::optional<QString>, mime);
        QFETCH(QString, heading);
        VaultDocument d = doc();
        d.mimeType = mime;
        VaultDocumentDetailView* view = open(d);
        QStringList texts;
        for (QLabel* label : view->contentArea()->findChildren<QLabel*>()) {
            texts << label->text();
            // Never truncated: every wrapped line fits, across most of the box's width.
            if (label->wordWrap()) {
                QTRY_VERIFY(label->height() >= label->heightForWidth(label->width()));
                QVERIFY(label->width() > view->contentArea()->width() / 2);
            }
        }
        QVERIFY2(texts.contains(heading), qPrintable(texts.join('|')));
    }

    // The word count speaks the interface's language, also after a change while the panel is
    // open (the other language's count in `switched`).
    void badges_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<std::optional<qint64>>("words");
        QTest::addColumn<QStringList>("counts");
        QTest::addColumn<QStringList>("switched");
        QTest::newRow("no count") << "en" << std::optional<qint64>() << QStringList{}
                                  << QStringList{};
        // French keeps the singular for zero as well as one.
        QTest::newRow("zero, English")
            << "en" << std::optional<qint64>(0) << QStringList{"0 words"} << QStringList{"0 mot"};
        QTest::newRow("one, English")
            << "en" << std::optional<qint64>(1) << QStringList{"1 word"} << QStringList{"1 mot"};
        QTest::newRow("one, French")
            << "fr" << std::optional<qint64>(1) << QStringList{"1 mot"} << QStringList{"1 word"};
        QTest::newRow("two, French")
            << "fr" << std::optional<qint64>(2) << QStringList{"2 mots"} << QStringList{"2 words"};
        QTest::newRow("plain digits, French")
            << "fr" << std::optional<qint64>(12345) << QStringList{"12345 mots"}
            << QStringList{"12345 words"};
    }
    void badges()
    {
        QFETCH(QString, language);
        QFETCH(std::optional<qint64>, words);
        QFETCH(QStringList, counts);
        QFETCH(QStringList, switched);
        strings->setLanguage(language);
        VaultDocument d = doc();
        d.wordCount = words;
        VaultDocumentDetailView* view = open(d);
        const auto shown = [view] {
            QStringList values;
            for (QWidget* badge : view->badges())
                values << static_cast<MetaBadge*>(badge)->value();
            return values;
        };
        QStringList first = shown();
        // The date is written in the locale the Vault card writes it in (under LANG=C too), the
        // month abbreviated.
        QCOMPARE(first.takeFirst(), LocaleDates::abbreviatedDate(d.createdAt));
        QCOMPARE(first, counts);
        strings->setLanguage(language == QLatin1String("fr") ? "en" : "fr");
        QCOMPARE(shown().mid(1), switched);
    }

    void folderNameAndLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<std::optional<QUuid>>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("in a folder") << "en" << std::optional<QUuid>(folderB) << "Perso";
        QTest::newRow("none, English") << "en" << std::optional<QUuid>() << "No folder";
        QTest::newRow("none, French") << "fr" << std::optional<QUuid>() << "Aucun dossier";
        QTest::newRow("unknown id")
            << "de" << std::optional<QUuid>(QUuid::createUuid()) << "No folder";
    }
    void folderNameAndLanguage()
    {
        QFETCH(QString, language);
        QFETCH(std::optional<QUuid>, folder);
        QFETCH(QString, name);
        strings->setLanguage(language);
        VaultDocument d = doc();
        d.folderId = folder;
        d.fileUrl = storedPdf;
        d.mimeType = QStringLiteral("application/pdf");
        VaultDocumentDetailView* view = open(d);
        QCOMPARE(view->currentFolderName(), name);
        QCOMPARE(view->folderNameLabel()->text(), name);
        QCOMPARE(view->changeFolderButton()->text(), QStringLiteral("Change"));
        const bool french = language == QLatin1String("fr");
        QCOMPARE(view->tagField()->placeholderText(), french
                                                          ? QStringLiteral("Ajouter un tag\u2026")
                                                          : QStringLiteral("Add a tag\u2026"));
        QCOMPARE(view->tagsSaveButton()->text(),
                 french ? QStringLiteral("Enregistrer") : QStringLiteral("Save"));
        QCOMPARE(view->noTagsLabel()->text(),
                 french ? QStringLiteral("Aucun tag") : QStringLiteral("No tags"));
        view->changeFolderButton()->click();
        QVERIFY(view->folderMenu());
        QCOMPARE(view->folderMenu()->accessibleName(),
                 french ? QStringLiteral("Dossier") : QStringLiteral("Folder"));
        view->folderMenu()->close();
        QCOMPARE(names(view, french), QStringList());
        view->toggleTagEditing();
        QCOMPARE(editingNames(view, french), QStringList());
        // A language chosen while the panel is open reaches it.
        strings->setLanguage(french ? QStringLiteral("en") : QStringLiteral("fr"));
        QCOMPARE(view->noTagsLabel()->text(),
                 french ? QStringLiteral("No tags") : QStringLiteral("Aucun tag"));
        QCOMPARE(editingNames(view, !french), QStringList());
        view->toggleTagEditing();
        QCOMPARE(names(view, !french), QStringList());
    }

    void folderMenuChoices_data()
    {
        QTest::addColumn<std::optional<QUuid>>("stored");
        QTest::addColumn<int>("entry"); // 0: no folder
        QTest::addColumn<std::optional<QUuid>>("moved");
        QTest::newRow("to a folder")
            << std::optional<QUuid>() << 2 << std::optional<QUuid>(folderB);
        QTest::newRow("to none, already none")
            << std::optional<QUuid>() << 0 << std::optional<QUuid>();
        QTest::newRow("same folder again")
            << std::optional<QUuid>(folderA) << 1 << std::optional<QUuid>(folderA);
    }
    void folderMenuChoices()
    {
        QFETCH(std::optional<QUuid>, stored);
        QFETCH(int, entry);
        QFETCH(std::optional<QUuid>, moved);
        VaultDocument d = doc();
        d.folderId = stored;
        VaultDocumentDetailView* view = open(d);
        view->changeFolderButton()->click();
        QVERIFY(view->showFolderPicker());
        DocumentFolderMenu* menu = view->folderMenu();
        QVERIFY(menu && menu->isVisible());
        QCOMPARE(menu->entries().size(), 3);
        // The check mark on the current entry.
        const int current = !stored ? 0 : (*stored == folderA ? 1 : 2);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(menu->entries().at(i)->property("current").toBool(), i == current);
        menu->entries().at(entry)->click();
        QCOMPARE(moves, QList<std::optional<QUuid>>{moved});
        QCOMPARE(view->currentFolderId(), moved);
        QVERIFY(!view->showFolderPicker());
        QTRY_VERIFY(!view->folderMenu());
    }

    // A name longer than the menu is shortened with an ellipsis inside its entry, never cut
    // mid-letter; where the desktop composites, the popover casts a shadow around its outline.
    void folderMenuShortensLongNamesAndCastsAShadow_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::newRow("compositor") << true;
        QTest::newRow("no compositor") << false;
    }
    void folderMenuShortensLongNamesAndCastsAShadow()
    {
        QFETCH(bool, compositor);
        Glass::setTranslucentOverride(compositor ? 1 : 0);
        const auto automatic = qScopeGuard([] { Glass::setTranslucentOverride(-1); });
        const QString longName =
            QStringLiteral("A very long folder name for clients and their contracts");
        QWidget anchor;
        anchor.resize(60, 24);
        anchor.show();
        DocumentFolderMenu menu({VaultFolder{folderA, {}, longName, std::nullopt, {}}},
                                std::nullopt, QStringLiteral("Folder"), QStringLiteral("No folder"),
                                {});
        menu.popUp(&anchor);
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QAbstractButton* entry = menu.entries().at(1);
        QCOMPARE(entry->accessibleName(), longName);
        QLabel* name = nullptr;
        for (QLabel* label : entry->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                name = label;
        QVERIFY(name);
        QVERIFY2(name->text().endsWith(QChar(0x2026)), qPrintable(name->text()));
        QVERIFY(name->fontMetrics().horizontalAdvance(name->text()) <= name->width());
        const QRect shown(name->mapTo(&menu, QPoint()), name->size());
        QVERIFY(entry->geometry().contains(shown));

        // Below the outline's bottom edge: the shadow where the desktop composites, the window's
        // own edge (nothing drawn) where it does not.
        const QImage picture = menu.grab().toImage();
        const int belowOutline = entry->geometry().bottom() + 16;
        QCOMPARE(belowOutline < picture.height(), compositor);
        if (compositor)
            QVERIFY(qAlpha(picture.pixel(menu.width() / 2, belowOutline)) > 0);
    }

    // The menu stays whole on the screen's free area wherever the window lies, beside the button
    // (never over it) and level with it: beside its trailing edge, or its leading one when the
    // trailing side has no room.
    void folderMenuStaysOnTheScreen_data()
    {
        QTest::addColumn<QString>("edges"); // where the button lies
        QTest::addColumn<bool>("leading");  // the menu on the button's leading side
        QTest::newRow("mid screen") << "" << false;
        QTest::newRow("right edge") << "right" << true;
        QTest::newRow("bottom right corner") << "right bottom" << true;
        QTest::newRow("top right corner") << "right top" << true;
        QTest::newRow("bottom edge") << "bottom" << false;
        QTest::newRow("top edge") << "top" << false;
        QTest::newRow("left edge") << "left" << false;
    }
    void folderMenuStaysOnTheScreen()
    {
        QFETCH(QString, edges);
        QFETCH(bool, leading);
        // Without a compositor the window is the outline, shadow none.
        Glass::setTranslucentOverride(0);
        const auto automatic = qScopeGuard([] { Glass::setTranslucentOverride(-1); });
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget anchor(nullptr, Qt::FramelessWindowHint);
        anchor.resize(70, 26);
        QPoint at = screen.center();
        if (edges.contains("right"))
            at.setX(screen.right() + 1 - anchor.width() - 4);
        if (edges.contains("left"))
            at.setX(screen.left());
        if (edges.contains("bottom"))
            at.setY(screen.bottom() + 1 - anchor.height());
        if (edges.contains("top"))
            at.setY(screen.top());
        anchor.move(at);
        anchor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&anchor));
        QList<VaultFolder> folders;
        for (int i = 0; i < 12; ++i)
            folders.append(VaultFolder{
                QUuid::createUuid(), {}, QStringLiteral("Folder %1").arg(i), std::nullopt, {}});
        DocumentFolderMenu menu(folders, std::nullopt, QStringLiteral("Folder"),
                                QStringLiteral("No folder"), {});
        menu.popUp(&anchor);
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        const QRect button(anchor.mapToGlobal(QPoint()), anchor.size());
        const QRect shown = menu.geometry();
        QVERIFY2(screen.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                        .arg(shown.x())
                                                        .arg(shown.y())
                                                        .arg(shown.width())
                                                        .arg(shown.height())));
        QCOMPARE(shown.right() < button.left(), leading);
        QCOMPARE(shown.left() > button.right(), !leading);
        QVERIFY(shown.top() <= button.center().y() && button.center().y() <= shown.bottom());
        // The arrow, from two points off the button's edge, at the button's middle (at the top
        // and bottom edges the menu's rounded corners hold it a little way in).
        if (edges.contains("top") || edges.contains("bottom"))
            return;
        const QPoint nearTip(leading ? button.left() - 6 : button.right() + 6, button.center().y());
        QVERIFY(menu.mask().contains(menu.mapFromGlobal(nearTip)));
        QVERIFY(!menu.mask().contains(menu.mapFromGlobal(nearTip + QPoint(0, 14))));
    }

    // The folder menu from the keyboard: Space on "Change" opens it with the keyboard on the
    // current folder; Up and Down go round its entries and Return chooses. Escape closes the
    // menu alone (not the panel) and the keyboard is back on "Change". A screen reader finds
    // the menu in the panel while it is open, as a popup menu of checkable items.
    void folderMenuFromTheKeyboard()
    {
        QApplication::setActiveWindow(host.get());
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
        strings->setLanguage(QStringLiteral("en"));
        VaultDocument d = doc();
        d.folderId = folderB;
        VaultDocumentDetailView* view = open(d);
        PillButton* change = view->changeFolderButton();
        change->setFocus(Qt::TabFocusReason);
        const auto focused = [] { return QApplication::focusWidget(); };

        QTest::keyClick(change, Qt::Key_Space);
        DocumentFolderMenu* menu = view->folderMenu();
        QVERIFY(menu && menu->isVisible());
        const QList<QAbstractButton*> entries = menu->entries();
        QCOMPARE(focused(), entries.at(2));
        QTest::keyClick(focused(), Qt::Key_Down);
        QCOMPARE(focused(), entries.at(0));
        QTest::keyClick(focused(), Qt::Key_Up);
        QCOMPARE(focused(), entries.at(2));
        QTest::keyClick(focused(), Qt::Key_Up);
        QCOMPARE(focused(), entries.at(1));

        QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(view);
        QAccessibleInterface* listed = nullptr;
        for (int i = 0; i < panel->childCount(); ++i)
            if (panel->child(i)->object() == menu)
                listed = panel->child(i);
        QVERIFY(listed);
        QCOMPARE(panel->indexOfChild(listed), panel->childCount() - 1);
        QCOMPARE(listed->role(), QAccessible::PopupMenu);
        QCOMPARE(listed->text(QAccessible::Name), QStringLiteral("Folder"));
        QCOMPARE(listed->parent()->object(), view);
        QStringList items;
        for (QAbstractButton* entry : entries) {
            QAccessibleInterface* item = QAccessible::queryAccessibleInterface(entry);
            QCOMPARE(item->role(), QAccessible::MenuItem);
            QVERIFY(item->state().checkable);
            items << item->text(QAccessible::Name) +
                         (item->state().checked ? QStringLiteral(" (checked)") : QString());
        }
        QCOMPARE(items, (QStringList{"No folder", "Clients", "Perso (checked)"}));

        // (The offscreen platform leaves no window active once the popup is gone: the window's
        // own focus is what it gives back.)
        QTest::keyClick(focused(), Qt::Key_Escape);
        QCOMPARE(focused(), change);
        QTRY_VERIFY(!view->folderMenu());
        QVERIFY(view->isVisible());
        QCOMPARE(dismissals, 0);
        QVERIFY(!view->showFolderPicker());
        QCOMPARE(host->focusWidget(), change);
        for (int i = 0; i < panel->childCount(); ++i)
            QVERIFY(panel->child(i)->role() != QAccessible::PopupMenu);

        QApplication::setActiveWindow(host.get());
        QTest::keyClick(change, Qt::Key_Space);
        QVERIFY(view->folderMenu());
        QTest::keyClick(focused(), Qt::Key_Up);
        QTest::keyClick(focused(), Qt::Key_Return);
        QCOMPARE(moves, QList<std::optional<QUuid>>{folderA});
        QCOMPARE(focused(), change);
        QTRY_VERIFY(!view->folderMenu());
        QCOMPARE(dismissals, 0);
    }

    void folderMenuClosedWithoutChoice()
    {
        VaultDocumentDetailView* view = open(doc());
        view->changeFolderButton()->click();
        QVERIFY(view->folderMenu());
        view->folderMenu()->close();
        QVERIFY(!view->showFolderPicker());
        QVERIFY(moves.isEmpty());
        QVERIFY(!view->currentFolderId());
    }

    void newTags_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("left"); // the field afterwards
        QTest::newRow("trimmed, # removed, lower case")
            << "  #Work  " << QStringList{"Work", "q3", "work"} << "";
        QTest::newRow("lone #") << "#" << QStringList{"Work", "q3"} << "#";
        QTest::newRow("spaces only") << "   " << QStringList{"Work", "q3"} << "   ";
        QTest::newRow("inner #") << "a#b" << QStringList{"Work", "q3", "ab"} << "";
        QTest::newRow("inner space kept")
            << "Deep Work" << QStringList{"Work", "q3", "deep work"} << "";
        QTest::newRow("already there") << "Q3" << QStringList{"Work", "q3"} << "Q3";
    }
    void newTags()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, tags);
        QFETCH(QString, left);
        VaultDocumentDetailView* view = open(doc());
        view->tagsEditButton()->click();
        QVERIFY(view->tagField()->isVisible());
        QTest::keyClicks(view->tagField(), typed);
        QVERIFY(view->tagAddButton()->isEnabled());
        QTest::keyClick(view->tagField(), Qt::Key_Return);
        QCOMPARE(view->draftTags(), tags);
        QCOMPARE(view->newTagText(), left);
        QCOMPARE(view->tagField()->text(), left);
        QCOMPARE(view->tagChips().size(), tags.size());
        QVERIFY(tagUpdates.isEmpty());
    }

    void tagSaveButtonFollowsTheList()
    {
        VaultDocumentDetailView* view = open(doc());
        QVERIFY(!view->tagAddButton()->isEnabled() || !view->tagField()->isVisible());
        view->toggleTagEditing();
        QVERIFY(!view->tagsSaveButton()->isVisible());
        QVERIFY(!view->tagAddButton()->isEnabled());
        view->removeTag(QStringLiteral("q3")); // the last one
        QVERIFY(view->tagsSaveButton()->isVisible());
        view->setNewTagText(QStringLiteral("q3"));
        view->commitNewTag();
        QVERIFY(!view->tagsSaveButton()->isVisible()); // equal again
        view->removeTag(QStringLiteral("Work"));
        view->setNewTagText(QStringLiteral("Work"));
        view->commitNewTag(); // lower-cased: "work"
        QVERIFY(view->tagsSaveButton()->isVisible());
        // Closing with the toggle (its ×) reports nothing and shows the stored tags again: the
        // unsaved list is not shown as the document's.
        view->toggleTagEditing();
        QVERIFY(tagUpdates.isEmpty());
        QCOMPARE(view->draftTags(), (QStringList{"Work", "q3"}));
        QCOMPARE(view->tagChips().size(), 2);
        QVERIFY(!view->tagsSaveButton()->isVisible());
        QVERIFY(!view->hasUnsavedChanges());
        view->toggleTagEditing();
        view->removeTag(QStringLiteral("Work"));
        view->setNewTagText(QStringLiteral("Work"));
        view->commitNewTag();
        view->tagsSaveButton()->click();
        QCOMPARE(tagUpdates, QList<QStringList>{(QStringList{"q3", "work"})});
        QVERIFY(!view->isEditingTags());
    }

    void noTagsAndSavingAnEmptyList()
    {
        VaultDocument d = doc();
        d.tags = {QStringLiteral("x")};
        VaultDocumentDetailView* view = open(d);
        view->toggleTagEditing();
        view->removeTag(QStringLiteral("x"));
        QVERIFY(!view->noTagsLabel()->isVisible()); // editing: nothing
        view->saveTags();
        QCOMPARE(tagUpdates, QList<QStringList>{QStringList{}});
        QVERIFY(view->noTagsLabel()->isVisible());
    }

    void tickingACheckboxOffersToSave()
    {
        VaultDocument d = doc();
        d.contentText = QStringLiteral("Todo\n- [ ] call back");
        VaultDocumentDetailView* view = open(d);
        QVERIFY(view->noteView());
        QCOMPARE(view->noteView()->checkboxes().size(), 1);
        view->noteView()->checkboxes().first()->click();
        QCOMPARE(view->draftContent(), QStringLiteral("Todo\n- [x] call back"));
        QVERIFY(view->hasUnsavedChanges() && view->saveButton()->isVisible());
        view->saveButton()->click();
        QCOMPARE(std::get<1>(saves.last()), QStringLiteral("Todo\n- [x] call back"));
    }

    void questionsInTheNoteMakeAForm_data()
    {
        QTest::addColumn<bool>("storedEmptyForm");
        QTest::addColumn<bool>("card");
        QTest::newRow("parsed from the text") << false << true;
        QTest::newRow("a stored empty form suppresses it") << true << false;
    }
    void questionsInTheNoteMakeAForm()
    {
        QFETCH(bool, storedEmptyForm);
        QFETCH(bool, card);
        VaultDocument d = doc();
        d.contentText = QStringLiteral("Plan\n- [TOGGLE] Send a copy?");
        if (storedEmptyForm)
            d.interactiveElements = QList<InteractiveElement>{};
        VaultDocumentDetailView* view = open(d);
        QCOMPARE(view->interactiveActionsCard() != nullptr, card);
        if (!card)
            return;
        QVERIFY(view->formView());
        QVERIFY(view->formView()->submitButton()); // "Submit": no Vault id is given to the form
        answers.clear();
        view->formView()->submitResponses();
        QCOMPARE(answers.size(), 1);
        QCOMPARE(view->draftResponses(), answers.first());
        // Text without questions drops the card.
        view->updateDraftContent(QStringLiteral("Plan"));
        QVERIFY(!view->interactiveActionsCard());
    }

    void storedFormReportsAnswers()
    {
        VaultDocument d = doc();
        d.interactiveElements = QList<InteractiveElement>{toggle("t1")};
        VaultDocumentDetailView* view = open(d);
        QCOMPARE(view->shownContent(), Choice::Interactive);
        InteractiveResponse r = InteractiveResponse::withEmptyMaps();
        r.toggleValues->insert(QStringLiteral("t1"), true);
        view->applyFormResponses(r);
        QCOMPARE(answers.last(), r);
        QVERIFY(view->saveButton()->isVisible());
    }

    void workingCopiesRefillOnlyForAnotherDocument()
    {
        VaultDocument d = doc();
        d.contentText = QStringLiteral("- [ ] a");
        VaultDocumentDetailView* view = open(d);
        view->setEditedTitle(QStringLiteral("Draft title"));
        view->toggleTagEditing();
        view->removeTag(QStringLiteral("Work"));

        // The host stored a rename: same id, the working copies stay.
        VaultDocument renamed = d;
        renamed.title = QStringLiteral("Renamed");
        view->setDocument(renamed);
        QCOMPARE(view->editedTitle(), QStringLiteral("Draft title"));
        QCOMPARE(view->titleLabel()->text(), QStringLiteral("Renamed"));
        QCOMPARE(view->draftTags(), QStringList{"q3"});

        // The host stored the title the user typed: the Save button goes.
        renamed.title = QStringLiteral("Draft title");
        view->setDocument(renamed);
        QVERIFY(!view->saveButton()->isVisible());

        VaultDocument other = doc();
        other.id = QUuid::createUuid();
        other.title = QStringLiteral("Other");
        other.tags = {QStringLiteral("z")};
        other.folderId = folderA;
        view->setDocument(other);
        QCOMPARE(view->editedTitle(), QStringLiteral("Other"));
        QCOMPARE(view->draftContent(), QString());
        QCOMPARE(view->draftTags(), QStringList{"z"});
        QCOMPARE(view->currentFolderId(), std::optional<QUuid>(folderA));
        QVERIFY(!view->hasUnsavedChanges());
        view->saveChanges();
        QCOMPARE(std::get<0>(saves.last()), QStringLiteral("Other"));
    }

    void closingAndDeleting()
    {
        VaultDocumentDetailView* view = open(doc());
        QTest::mouseClick(view, Qt::LeftButton, {}, view->cardGeometry().center());
        QCOMPARE(dismissals, 0);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(3, 3));
        view->closeButton()->click();
        QCOMPARE(dismissals, 2);
        view->deleteButton()->click();
        QCOMPARE(deletions, 1);
        // 70 % by 85 % of the host, centred.
        QCOMPARE(view->cardGeometry(), QRect(150, 60, 700, 680));
    }
};

QTEST_MAIN(VaultDocumentDetailViewTest)
#include "VaultDocumentDetailViewTest.moc"
