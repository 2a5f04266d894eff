// The add-to-Vault sheet: its file rule, tags, folders, MIME table, drop zone and what Save
// hands over (the save road itself is VaultItemSaverTest's).
#include "../../support/UserActions.h"
#include "VaultFixture.h"

#include "design/Accessibility.h"
#include "design/PillButton.h"
#include "platform/DocumentFilePicker.h"
#include "vault/AddVaultItemView.h"
#include "vault/CategoryChip.h"
#include "vault/FolderPill.h"
#include "vault/VaultItemSaver.h"
#include "vault/VaultUploadProgressBanner.h"
#include "vault/ZeredDropZone.h"

#include <QAccessible>
#include <QJsonArray>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace zered;
using zered::testsupport::RecordingBackend;

namespace {
const QUuid user = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
const QString folders = QStringLiteral("/rest/v1/vault_folders");

QJsonObject folderRow(const QString& id, const QString& name)
{
    return QJsonObject{{"id", id},
                       {"user_id", user.toString(QUuid::WithoutBraces)},
                       {"name", name},
                       {"parent_id", QJsonValue::Null},
                       {"created_at", "2026-04-01T10:00:00Z"}};
}

class FakePicker : public DocumentFilePicker
{
public:
    std::optional<QString> answer;
    int asked = 0;
    std::optional<QString> pickDocument(QWidget*) override
    {
        ++asked;
        return answer;
    }
};

QUrl file(const QString& name)
{
    return QUrl::fromLocalFile(QStringLiteral("/home/ada/") + name);
}
} // namespace

class AddVaultItemViewTest : public QObject
{
    Q_OBJECT

    std::optional<testsupport::VaultFixture> fixture;
    RecordingBackend* backend = nullptr;
    VaultUploadProgressService* progress = nullptr;
    FakePicker picker;
    std::unique_ptr<QWidget> host;
    int dismissed = 0;

    AddVaultItemView* sheet(std::optional<VaultCategory> initial = std::nullopt,
                            QObject* receiver = nullptr, AddVaultItemView::SaveCallback onSave = {})
    {
        auto* view = new AddVaultItemView(
            user, initial, receiver, std::move(onSave), [this] { ++dismissed; }, host.get(),
            AddVaultItemServices{fixture->vault.get(), fixture->saver.get(), &picker});
        view->show();
        return view;
    }

private Q_SLOTS:
    void init()
    {
        fixture.emplace();
        QVERIFY(fixture->start());
        backend = fixture->backend.get();
        progress = fixture->progress.get();
        host = std::make_unique<QWidget>();
        host->resize(900, 760);
        host->show();
        host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
        dismissed = 0;
        picker.answer.reset();
    }
    void cleanup() { host.reset(); }

    void fileRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<QUrl>>("first");  // handed over first
        QTest::addColumn<QList<QUrl>>("second"); // then (may be empty)
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("fileName"); // empty: no file
        QTest::addColumn<QString>("category");

        QTest::newRow("PDF in capitals, empty title")
            << "" << QList<QUrl>{file("Report.PDF")} << QList<QUrl>{} << "Report"
            << "Report.PDF"
            << "document";
        QTest::newRow("dots in the name")
            << "" << QList<QUrl>{file("a.b.PDF")} << QList<QUrl>{} << "a.b"
            << "a.b.PDF"
            << "document";
        QTest::newRow("typed title kept")
            << "Budget" << QList<QUrl>{file("plan.docx")} << QList<QUrl>{} << "Budget"
            << "plan.docx"
            << "document";
        QTest::newRow("second file replaces")
            << "" << QList<QUrl>{file("one.pdf")} << QList<QUrl>{file("Two.DOCX")} << "one"
            << "Two.DOCX"
            << "document";
        QTest::newRow(".txt ignored") << "" << QList<QUrl>{file("notes.txt")} << QList<QUrl>{} << ""
                                      << ""
                                      << "personal";
        QTest::newRow("old Word ignored")
            << "" << QList<QUrl>{file("old.doc")} << QList<QUrl>{} << ""
            << ""
            << "personal";
        QTest::newRow("several, non-PDF first")
            << "" << QList<QUrl>{file("photo.png"), file("Report.pdf")} << QList<QUrl>{} << ""
            << ""
            << "personal";
        QTest::newRow("nothing chosen") << "" << QList<QUrl>{} << QList<QUrl>{} << ""
                                        << ""
                                        << "personal";
        QTest::newRow("not a local file")
            << "" << QList<QUrl>{QUrl("https://example.com/a.pdf")} << QList<QUrl>{} << ""
            << ""
            << "personal";
    }
    void fileRule()
    {
        QFETCH(QString, typed);
        QFETCH(QList<QUrl>, first);
        QFETCH(QList<QUrl>, second);
        QFETCH(QString, title);
        QFETCH(QString, fileName);
        QFETCH(QString, category);
        AddVaultItemView* view = sheet(VaultCategory::Personal);
        QTest::keyClicks(view->titleField(), typed);
        view->handleSelectedFiles(first);
        if (!second.isEmpty()) {
            // After a file has set a title, and with another category picked meanwhile.
            view->categoryChips().at(2)->click();
            view->handleSelectedFiles(second);
        }
        QCOMPARE(view->title(), title);
        QCOMPARE(view->selectedFileName().value_or(QString()), fileName);
        QCOMPARE(view->selectedFileURL().has_value(), !fileName.isEmpty());
        QCOMPARE(view->fileRow()->isVisible(), !fileName.isEmpty());
        QCOMPARE(view->selectedCategory().toRaw(), category);
    }

    void clearingKeepsTitleAndCategory()
    {
        AddVaultItemView* view = sheet();
        view->handleSelectedFiles({file("Report.pdf")});
        view->categoryChips().at(4)->click();
        view->clearSelectedFile();
        QVERIFY(!view->selectedFileURL() && !view->selectedFileName());
        QVERIFY(!view->fileRow()->isVisible());
        QCOMPARE(view->title(), QStringLiteral("Report"));
        QCOMPARE(view->selectedCategory().toRaw(), QStringLiteral("finance"));
    }

    void browseHandsTheChosenFileToTheRule()
    {
        AddVaultItemView* view = sheet();
        view->dropZone()->browseButton()->click();
        QCOMPARE(picker.asked, 1);
        QVERIFY(!view->selectedFileURL());
        picker.answer = QStringLiteral("/tmp/Contract.PDF");
        view->dropZone()->browseButton()->click();
        QCOMPARE(view->selectedFileName(), std::optional<QString>(QStringLiteral("Contract.PDF")));
        QCOMPARE(view->title(), QStringLiteral("Contract"));
    }

    void tags_data()
    {
        QTest::addColumn<QStringList>("typed"); // each entry then Return
        QTest::addColumn<QStringList>("tags");
        QTest::newRow("trimmed, lower-cased, dashed")
            << QStringList{" Q3 Report "} << QStringList{"q3-report"};
        QTest::newRow("twice") << QStringList{" Q3 Report ", "q3 report"}
                               << QStringList{"q3-report"};
        QTest::newRow("same in another case")
            << QStringList{"Budget", "budget"} << QStringList{"budget"};
        QTest::newRow("blank and empty") << QStringList{"   ", ""} << QStringList{};
        QTest::newRow("order of entry") << QStringList{"b", "a"} << QStringList{"b", "a"};
    }
    void tags()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, tags);
        AddVaultItemView* view = sheet();
        for (const QString& text : typed) {
            QTest::keyClicks(view->tagField(), text);
            QTest::keyClick(view->tagField(), Qt::Key_Return);
            QCOMPARE(view->tagInput(), QString());
        }
        QCOMPARE(view->tags(), tags);
        QCOMPARE(view->tagChips().size(), tags.size());
    }

    void removingATagRemovesItsChip()
    {
        AddVaultItemView* view = sheet();
        for (const char* t : {"a", "b"}) {
            QTest::keyClicks(view->tagField(), QString::fromLatin1(t));
            QTest::keyClick(view->tagField(), Qt::Key_Return);
        }
        auto* remove = view->tagChips().first()->findChild<QAbstractButton*>();
        QVERIFY(remove);
        remove->click();
        QCOMPARE(view->tags(), QStringList{"b"});
    }

    // A tag far wider than the sheet: its chip fits the row, the tag shortened on screen, and its
    // remove button stays in sight and works; a screen reader reads the whole tag once.
    void aLongTagKeepsItsRemoveButtonInSight()
    {
        AddVaultItemView* view = sheet();
        const QString tag = QString(120, QLatin1Char('w'));
        QTest::keyClicks(view->tagField(), tag);
        QTest::keyClick(view->tagField(), Qt::Key_Return);
        QCOMPARE(view->tags(), QStringList{tag});
        QWidget* chip = view->tagChips().constFirst();
        auto* remove = chip->findChild<QAbstractButton*>();
        QVERIFY(remove);
        // The row's viewport: what of the row shows.
        QWidget* shown = chip->parentWidget()->parentWidget();
        const auto inSight = [&] {
            return QRect(QPoint(), shown->size())
                .contains(QRect(remove->mapTo(shown, QPoint()), remove->size()));
        };
        QTRY_VERIFY(inSight());
        QCOMPARE(testsupport::timesRead(QAccessible::queryAccessibleInterface(chip), "#" + tag), 1);
        QTest::mouseClick(remove, Qt::LeftButton);
        QVERIFY(view->tags().isEmpty());
    }

    void mimeTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("pdf") << "a.PDF"
                             << "application/pdf";
        QTest::newRow("docx")
            << "a.docx"
            << "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
        QTest::newRow("xlsx")
            << "a.XLSX"
            << "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
        QTest::newRow("png") << "a.png"
                             << "image/png";
        QTest::newRow("jpg") << "a.jpg"
                             << "image/jpeg";
        QTest::newRow("jpeg") << "a.JPEG"
                              << "image/jpeg";
        QTest::newRow("heic") << "a.heic"
                              << "image/heic";
        QTest::newRow("txt") << "a.txt"
                             << "text/plain";
        QTest::newRow("other") << "a.md"
                               << "application/octet-stream";
        QTest::newRow("none") << "Makefile"
                              << "application/octet-stream";
    }
    void mimeTypes()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(AddVaultItemView::mimeType(file(name)), type);
    }

    void categoryChoicesAndInitialSelection_data()
    {
        QTest::addColumn<int>("initial");      // -1: none given
        QTest::addColumn<int>("selectedChip"); // -1: none
        QTest::newRow("none given: note") << -1 << 0;
        QTest::newRow("research") << int(VaultCategory::Research) << 6;
        QTest::newRow("insight is not offered") << int(VaultCategory::Insight) << -1;
        QTest::newRow("uncategorized is not offered") << int(VaultCategory::Uncategorized) << -1;
    }
    void categoryChoicesAndInitialSelection()
    {
        QFETCH(int, initial);
        QFETCH(int, selectedChip);
        AddVaultItemView* view =
            sheet(initial < 0 ? std::nullopt
                              : std::optional<VaultCategory>(VaultCategory::Value(initial)));
        QStringList raws;
        for (CategoryChip* chip : view->categoryChips())
            raws << chip->category().toRaw();
        QCOMPARE(raws, (QStringList{"note", "document", "image", "code", "finance", "project",
                                    "research", "personal", "reference"}));
        for (int i = 0; i < view->categoryChips().size(); ++i) {
            CategoryChip* chip = view->categoryChips().at(i);
            QCOMPARE(chip->isSelected(), i == selectedChip);
            // A screen reader hears radio buttons under "Category", the chosen one checked.
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(chip);
            QCOMPARE(node->role(), QAccessible::RadioButton);
            QCOMPARE(node->parent()->role(), QAccessible::Grouping);
            QCOMPARE(node->parent()->text(QAccessible::Name), QStringLiteral("Category"));
            QVERIFY(Accessibility::statesOf(chip).checkable);
            QCOMPARE(bool(Accessibility::statesOf(chip).checked), i == selectedChip);
        }
        view->categoryChips().at(3)->click();
        for (int i = 0; i < view->categoryChips().size(); ++i)
            QCOMPARE(bool(Accessibility::statesOf(view->categoryChips().at(i)).checked), i == 3);
    }

    // The sheet opens with the keyboard in its title: what is typed at once names the item.
    void saveNeedsTitleAsTyped()
    {
        AddVaultItemView* view = sheet();
        QCOMPARE(QApplication::focusWidget(), view->titleField());
        QVERIFY(!view->saveButton()->isEnabled());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("   "));
        QVERIFY(view->saveButton()->isEnabled());
        view->titleField()->clear();
        QVERIFY(!view->saveButton()->isEnabled());
    }

    void foldersLoadAndPick()
    {
        backend->script("GET", folders, 200,
                        QJsonArray{folderRow("f0f0f0f0-1111-4222-8333-444444444444", "Clients"),
                                   folderRow("f0f0f0f0-1111-4222-8333-555555555555", "Clients")});
        AddVaultItemView* view = sheet();
        QTRY_COMPARE(view->folderPills().size(), 3);
        QCOMPARE(view->folderPills().first()->name(), QStringLiteral("None"));
        QVERIFY(view->folderPills().first()->isSelected());
        // Equal names, equal colours.
        QCOMPARE(FolderPill::folderColor(view->folderPills().at(1)->name()),
                 FolderPill::folderColor(view->folderPills().at(2)->name()));
        view->folderPills().at(2)->click();
        QCOMPARE(view->selectedFolderId(),
                 std::optional<QUuid>(QUuid("f0f0f0f0-1111-4222-8333-555555555555")));
        QVERIFY(!view->folderPills().first()->isSelected() &&
                view->folderPills().at(2)->isSelected());
        view->folderPills().first()->click();
        QVERIFY(!view->selectedFolderId());
    }

    // A screen reader finds a folder pill where it shows, whatever the sheet's scroll and the
    // folder row's: its reported place is the part of it on screen, so that a click at its
    // centre picks that folder, and one scrolled out of sight is not showing (it used to be
    // reported under the sheet's footer, where a click saved the item).
    void folderPillsAreFoundWhereTheyShow()
    {
        QJsonArray rows;
        for (int i = 0; i < 12; ++i)
            rows.append(folderRow(
                QStringLiteral("f0f0f0f0-1111-4222-8333-%1").arg(i, 12, 10, QLatin1Char('0')),
                QStringLiteral("Folder %1").arg(i)));
        backend->script("GET", folders, 200, rows);
        host->resize(800, 420);
        AddVaultItemView* view = sheet();
        QTRY_COMPARE(view->folderPills().size(), 13);
        FolderPill* pill = view->folderPills().at(2);
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(pill);
        // The row's area, then the sheet's.
        QList<QScrollArea*> areas;
        for (QWidget* w = pill; w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w))
                areas.append(area);
        QCOMPARE(areas.size(), 2);
        const auto onScreen = [](const QWidget* w) {
            return QRect(w->mapToGlobal(QPoint()), w->size());
        };
        const auto clickAtHeardCentre = [&] {
            QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {},
                              host->mapFromGlobal(heard->rect().center()));
        };
        const std::optional<QUuid> folderOne = view->folders().at(1).id;

        // The sheet at its top: the folder row lies below what it shows.
        QVERIFY(!onScreen(pill).intersects(onScreen(areas.at(1)->viewport())));
        QVERIFY(heard->rect().isEmpty());
        QVERIFY(heard->state().invisible);

        QScrollBar* sheetBar = areas.at(1)->verticalScrollBar();
        sheetBar->setValue(sheetBar->maximum());
        QCOMPARE(heard->rect(), onScreen(pill));
        QVERIFY(!heard->state().invisible);
        clickAtHeardCentre();
        QCOMPARE(view->selectedFolderId(), folderOne);

        // The row scrolled sideways until its edge cuts the pill in two: the half that shows.
        view->folderPills().first()->click();
        QScrollBar* rowBar = areas.at(0)->horizontalScrollBar();
        rowBar->setValue(pill->x() + pill->width() / 2);
        const QRect cut = heard->rect();
        QVERIFY(onScreen(pill).contains(cut));
        QVERIFY(onScreen(areas.at(0)->viewport()).contains(cut));
        QCOMPARE(cut.width(), pill->width() - pill->width() / 2);
        clickAtHeardCentre();
        QCOMPARE(view->selectedFolderId(), folderOne);

        rowBar->setValue(rowBar->maximum());
        QVERIFY(heard->rect().isEmpty());
        QVERIFY(heard->state().invisible);
    }

    void failedFolderLoadOffersOnlyNone()
    {
        backend->script("GET", folders, 500, QJsonObject{{"message", "down"}});
        AddVaultItemView* view = sheet();
        QTRY_VERIFY(!backend->requestsTo("GET", folders).isEmpty());
        QTest::qWait(50);
        QCOMPARE(view->folderPills().size(), 1);
        QVERIFY(view->folders().isEmpty());
    }

    void folderColourTable()
    {
        const QList<QColor> palette = {QColor("#D4FF3A"), QColor("#F23FC9"), QColor("#FFB082"),
                                       QColor("#C9CCEF")};
        for (const QString& name : {QStringLiteral("None"), QStringLiteral("Clients"), QString(),
                                    QStringLiteral("Été")}) {
            QVERIFY(palette.contains(FolderPill::folderColor(name)));
            QCOMPARE(FolderPill::folderColor(name), FolderPill::folderColor(QString(name)));
        }
    }

    void dropZoneFollowsDragsWithFiles_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reacts");
        QTest::newRow("text only") << QList<QUrl>{} << "hello" << false;
        QTest::newRow("web link") << QList<QUrl>{QUrl("https://example.com/a.pdf")} << "" << false;
        QTest::newRow("a file") << QList<QUrl>{file("a.pdf")} << "" << true;
    }
    void dropZoneFollowsDragsWithFiles()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        QFETCH(bool, reacts);
        AddVaultItemView* view = sheet();
        ZeredDropZone* zone = view->dropZone();
        QMimeData data;
        if (!urls.isEmpty())
            data.setUrls(urls);
        if (!text.isEmpty())
            data.setText(text);
        QDragEnterEvent enter(zone->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(zone, &enter);
        QCOMPARE(zone->isDragging(), reacts);
        QCOMPARE(view->isDragging(), reacts);
        QCOMPARE(zone->headline(), reacts ? QStringLiteral("Drop your file here!")
                                          : QStringLiteral("Drag or drop your file"));
        QCOMPARE(zone->emoji(),
                 reacts ? QStringLiteral("\U0001F929") : QStringLiteral("\U0001F4C4"));
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(zone, &leave);
        QVERIFY(!zone->isDragging());
        QCOMPARE(zone->headline(), QStringLiteral("Drag or drop your file"));
    }

    void dropHandsLocalFilesInDragOrder()
    {
        QList<QList<QUrl>> drops;
        // QApplication hands a drop only to a target of a drag it started itself: the zone's
        // handler is called directly.
        struct Zone : ZeredDropZone
        {
            using ZeredDropZone::dropEvent;
            using ZeredDropZone::ZeredDropZone;
        } zone([&drops](const QList<QUrl>& urls) { drops.append(urls); }, {});
        QMimeData three;
        three.setUrls(
            {file("c.pdf"), QUrl("https://example.com/x.pdf"), file("a.docx"), file("b.txt")});
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &three, Qt::LeftButton, Qt::NoModifier);
        zone.dropEvent(&drop);
        QMimeData nothing;
        QDropEvent empty(QPointF(10, 10), Qt::CopyAction, &nothing, Qt::LeftButton, Qt::NoModifier);
        zone.dropEvent(&empty);
        QCOMPARE(drops.size(), 2);
        QCOMPARE(drops.at(0), (QList<QUrl>{file("c.pdf"), file("a.docx"), file("b.txt")}));
        QVERIFY(drops.at(1).isEmpty());
    }

    void closingControlsDismissAndStoreNothing()
    {
        AddVaultItemView* view = sheet();
        QTest::keyClicks(view->titleField(), QStringLiteral("Kept?"));
        view->closeButton()->click();
        view->cancelButton()->click();
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(5, 5)); // the backdrop
        QTest::mouseClick(view, Qt::LeftButton, {},
                          view->cardGeometry().center()); // the card: nothing
        QTest::keyClick(view->titleField(), Qt::Key_Escape);
        QCOMPARE(dismissed, 4);
        QVERIFY(!progress->isVisible());
    }

    // The window's minimum is 600 high, less than the card's 620: the card stays whole in view,
    // its sections scroll, and the footer's buttons stay within reach.
    void fitsAWindowShorterThanTheCard()
    {
        host->resize(800, 600);
        AddVaultItemView* view = sheet();
        QTRY_COMPARE(view->size(), host->size());
        const QRect card = view->cardGeometry();
        QVERIFY2(view->rect().adjusted(8, 8, -8, -8).contains(card),
                 qPrintable(QStringLiteral("card %1,%2 %3x%4")
                                .arg(card.x())
                                .arg(card.y())
                                .arg(card.width())
                                .arg(card.height())));
        QCOMPARE(card.width(), 480);
        for (QWidget* button : {static_cast<QWidget*>(view->saveButton()),
                                static_cast<QWidget*>(view->closeButton())}) {
            const QRect shown(button->mapTo(view, QPoint()), button->size());
            QVERIFY(card.contains(shown));
        }
    }

    void saveDismissesFirstThenHandsOverCopies()
    {
        backend->script("GET", folders, 200,
                        QJsonArray{folderRow("f0f0f0f0-1111-4222-8333-444444444444", "Clients")});
        backend->script("POST", "/rest/v1/vault_documents",
                        RecordingBackend::Reply{201, {}, {}, false});
        QObject receiver;
        QList<VaultDocument> saved;
        AddVaultItemView* view = sheet(VaultCategory::Code, &receiver,
                                       [&saved](const VaultDocument& d) { saved.append(d); });
        QTRY_COMPARE(view->folderPills().size(), 2);
        view->folderPills().at(1)->click();
        QTest::keyClicks(view->titleField(), QStringLiteral("Call notes"));
        QTest::keyClicks(view->tagField(), QStringLiteral("Clients"));
        QTest::keyClick(view->tagField(), Qt::Key_Return);
        QVERIFY(!progress->isVisible());
        view->saveButton()->click();
        QCOMPARE(dismissed, 1);
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->documentTitle(), QStringLiteral("Call notes"));
        // The host removes the sheet as soon as it is asked to; the save goes on without it.
        delete view;
        QTRY_COMPARE(saved.size(), 1);
        QCOMPARE(saved.first().title, QStringLiteral("Call notes"));
        QCOMPARE(saved.first().category.toRaw(), QStringLiteral("code"));
        QCOMPARE(saved.first().tags, QStringList{"clients"});
        QCOMPARE(saved.first().folderId,
                 std::optional<QUuid>(QUuid("f0f0f0f0-1111-4222-8333-444444444444")));
        QCOMPARE(saved.first().mimeType, std::optional<QString>(QStringLiteral("text/plain")));
    }

    // A save that stored nothing: the banner offers "Try again", which opens a sheet filled with
    // what was typed; a save whose outcome was not known keeps its document id, so that trying
    // again reads it back first and does not store it twice.
    void aFailedSaveIsOfferedAgainFilledIn_data()
    {
        QTest::addColumn<bool>("unconfirmed");
        QTest::newRow("refused") << false;
        QTest::newRow("not confirmed") << true;
    }
    void aFailedSaveIsOfferedAgainFilledIn()
    {
        QFETCH(bool, unconfirmed);
        const QString docs = QStringLiteral("/rest/v1/vault_documents");
        backend->script("GET", folders, 200, QJsonArray{});
        fixture->scriptFailedInsert(unconfirmed);
        VaultItemSaver& saver = *fixture->saver;
        VaultUploadProgressBanner banner(progress, host.get());
        banner.offerTryAgain(saver);
        int asked = 0;
        connect(&saver, &VaultItemSaver::tryAgainAsked, this, [&asked] { ++asked; });

        AddVaultItemView* first = sheet();
        QTest::keyClicks(first->titleField(), "Launch notes");
        QTest::keyClicks(first->tagField(), "launch");
        first->commitTagInput();
        first->saveItem();
        delete first;
        QTRY_VERIFY(banner.tryAgainButton()->isVisible());
        QCOMPARE(banner.tryAgainButton()->text(), QStringLiteral("Try again"));
        const QUuid firstId = QUuid(backend->requestsTo("POST", docs)
                                        .constFirst()
                                        .json()
                                        .toObject()
                                        .value("id")
                                        .toString());

        banner.tryAgainButton()->click();
        QCOMPARE(asked, 1);
        QVERIFY(!banner.tryAgainButton()->isVisible());
        AddVaultItemView* again = sheet();
        QCOMPARE(again->titleField()->text(), QStringLiteral("Launch notes"));
        QCOMPARE(again->tags(), QStringList{"launch"});
        // Only the sheet asked for by "Try again" is filled in.
        AddVaultItemView* later = sheet();
        QVERIFY(later->titleField()->text().isEmpty());
        delete later;

        backend->clear();
        backend->unscript("POST", docs);
        backend->unscript("GET", docs);
        backend->script("POST", docs, RecordingBackend::Reply{201, {}, {}, false});
        backend->script("GET", docs, 200,
                        QJsonArray{QJsonObject{{"id", firstId.toString(QUuid::WithoutBraces)}}});
        QSignalSpy finished(&saver, &VaultItemSaver::finished);
        again->saveItem();
        delete again;
        QVERIFY(finished.wait(10000));
        QVERIFY(finished.first().at(1).toBool());
        if (unconfirmed) {
            // Found stored under the same id: not inserted a second time.
            QCOMPARE(finished.first().at(0).toUuid(), firstId);
            QVERIFY(backend->requestsTo("POST", docs).isEmpty());
        } else {
            QCOMPARE(backend->requestsTo("POST", docs).size(), 1);
        }
    }
};

QTEST_MAIN(AddVaultItemViewTest)
#include "AddVaultItemViewTest.moc"
