// The Vault's controls as a screen reader meets them from outside the process, over AT-SPI
// (pyatspi, tests/e2e/vault/atspi_session.py): a note's task line and a form's choice toggled,
// and a form's slider set, do what the pointer does and are stored; the add sheet's folder pills
// are reported where they are after a scroll; the upload banner says what it shows.
#include "../../unit/vault/VaultTabFixture.h"
#include "../support/AtSpiSupport.h"

#include "conversation/InteractiveResponseView.h"
#include "conversation/MultiChoiceElementView.h"
#include "conversation/RichMessageView.h"
#include "conversation/SliderElementView.h"
#include "design/Fonts.h"
#include "design/PillButton.h"
#include "design/StyledTextView.h"
#include "design/Transition.h"
#include "platform/DocumentFilePicker.h"
#include "support/RecordPrinters.h"
#include "vault/AddVaultItemView.h"
#include "vault/FolderPill.h"
#include "vault/VaultDocumentDetailView.h"
#include "vault/VaultItemSaver.h"
#include "vault/VaultUploadProgressBanner.h"
#include "vault/VaultView.h"
#include "vault/VaultViewModel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace zered;
using namespace zered::testsupport;

namespace {

// A screen reader's session with this process.
class Reader : public e2e::AtSpiSession
{
public:
    Reader()
        : AtSpiSession(QStringLiteral(ATSPI_SESSION))
    {}
    bool joined() { return next().value("app").toBool(); }
    QJsonObject find(const QString& name, const QString& role = {})
    {
        return role.isEmpty() ? ask({{"find", name}}) : ask({{"find", name}, {"role", role}});
    }
};

bool has(const QJsonObject& node, const char* state)
{
    return node.value(QStringLiteral("states")).toArray().contains(QLatin1String(state));
}

QRect extents(const QJsonObject& node)
{
    const QJsonArray e = node.value(QStringLiteral("extents")).toArray();
    return e.size() == 4 ? QRect(e[0].toInt(), e[1].toInt(), e[2].toInt(), e[3].toInt()) : QRect();
}

QRect onScreen(const QWidget* widget)
{
    return {widget->mapToGlobal(QPoint()), widget->size()};
}

class NoPicker : public DocumentFilePicker
{
public:
    std::optional<QString> pickDocument(QWidget*) override { return std::nullopt; }
};

} // namespace

class ControlsAccessibilityE2ETest : public QObject
{
    Q_OBJECT

    std::optional<VaultTabFixture> f;
    std::unique_ptr<VaultView> view;

    // The Vault tab with one document, its panel open.
    VaultDocumentDetailView* openAlone(const VaultDocument& document)
    {
        f->backend->script("GET", foldersPath, 200, QJsonArray{});
        f->backend->script("GET", documentsPath, 200, documentRows({document}));
        view = std::make_unique<VaultView>(
            vaultUser, *f->chat, VaultViewServices{f->vault, f->strings, f->previewLoader});
        view->resize(1000, 900);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return nullptr;
        if (!QTest::qWaitFor([this] { return view->viewModel().items().size() == 1; }))
            return nullptr;
        view->setSelectedDocument(view->viewModel().items()[0]);
        return view->detailPanel();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString missing = e2e::atSpiMissing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        Fonts::registerBundledFonts();
        Motion::setEnabled(false);
    }
    void init()
    {
        f.emplace();
        QVERIFY(f->start());
    }
    void cleanup()
    {
        view.reset();
        f.reset();
    }

    // The task line's box is ticked on screen, the panel offers to save the note, and what is
    // heard is checked; a second Toggle takes it all back.
    void aTaskLineToggledByAScreenReader()
    {
        VaultDocumentDetailView* panel = openAlone(vaultDocument(
            "Errands", VaultCategory::Note, QStringLiteral("- [ ] call back the bank")));
        QVERIFY(panel);
        QTRY_VERIFY(panel->noteView() && panel->noteView()->checkboxes().size() == 1);
        QAbstractButton* box = panel->noteView()->checkboxes().first();
        QTRY_VERIFY(box->isVisible());

        Reader reader;
        QVERIFY2(reader.joined(), "the program is not on the accessibility bus");
        const QJsonObject heard =
            reader.find(QStringLiteral("call back the bank"), QStringLiteral("check box"));
        QVERIFY(heard.value("found").toBool());
        QVERIFY(!has(heard, "checked"));
        QVERIFY(reader.ask({{"do", "Toggle"}}).value("done").toBool());
        QTRY_VERIFY(box->findChild<StyledTextView*>()->strikeOut());
        QTRY_VERIFY(panel->saveButton()->isVisible());
        QVERIFY(panel->hasUnsavedChanges());
        QVERIFY(has(reader.ask({{"read", true}}), "checked"));
        if (const QByteArray shots = qgetenv("ZERED_SHOTS"); !shots.isEmpty())
            view->grab().save(QString::fromLocal8Bit(shots) + "/task-line-toggled.png");

        QVERIFY(reader.ask({{"do", "Toggle"}}).value("done").toBool());
        QTRY_VERIFY(!box->findChild<StyledTextView*>()->strikeOut());
        QVERIFY(!has(reader.ask({{"read", true}}), "checked"));
        QTRY_VERIFY(!panel->hasUnsavedChanges());
    }

    // A form's choice toggled and its slider set over the bus are answers: each is written to
    // the backend, the slider's from the middle of its range that lies between two steps.
    void aFormAnsweredByAScreenReaderIsStored()
    {
        VaultDocumentDetailView* panel = openAlone(
            vaultDocument("Kick-off", VaultCategory::Note,
                          QStringLiteral("Plan\n- [CHOICE: email, slack, phone, fax] Channels\n"
                                         "- [SLIDER:1-10] Urgency")));
        QVERIFY(panel);
        f->backend->script("PATCH", documentsPath, jsonReply(204));
        QTRY_VERIFY(panel->formView() && panel->formView()->isVisible());
        const auto patched = [this] { return f->backend->requestsTo("PATCH", documentsPath); };

        Reader reader;
        QVERIFY2(reader.joined(), "the program is not on the accessibility bus");
        QVERIFY(reader.find(QStringLiteral("slack"), QStringLiteral("check box"))
                    .value("found")
                    .toBool());
        QVERIFY(reader.ask({{"do", "Toggle"}}).value("done").toBool());
        QTRY_COMPARE(patched().size(), 1);
        const std::optional<InteractiveResponse> chosen = writtenAnswers(patched().last());
        QVERIFY(chosen && chosen->multiChoiceValues);
        QCOMPARE(chosen->multiChoiceValues->value("q0"), QStringList{"slack"});
        QVERIFY(has(reader.ask({{"read", true}}), "checked"));

        const QJsonObject slider = reader.find(QStringLiteral("Urgency"), QStringLiteral("slider"));
        QCOMPARE(slider.value("value").toDouble(), 5.5);
        QCOMPARE(reader.ask({{"set", 5}}).value("value").toDouble(), 5.0);
        QTRY_COMPARE(patched().size(), 2);
        const std::optional<InteractiveResponse> set = writtenAnswers(patched().last());
        QVERIFY(set && set->sliderValues);
        QCOMPARE(set->sliderValues->value("q1"), 5.0);
        auto* shown = qobject_cast<SliderElementView*>(panel->formView()->elementViews().at(1));
        QVERIFY(shown);
        QCOMPARE(shown->valueText(), QStringLiteral("5"));
    }

    // A folder pill is reported where it shows as the sheet scrolls: not showing while the
    // sheet's scroll leaves it out of sight (it was reported under the footer, where a click
    // saved the item), then at its place on screen, where a click picks that folder.
    void folderPillsAreReportedWhereTheyShow()
    {
        QJsonArray folders;
        QList<QUuid> ids;
        for (int i = 0; i < 8; ++i) {
            ids.append(QUuid::createUuid());
            folders.append(folderRow(ids.last(), QStringLiteral("Folder %1").arg(i)));
        }
        f->backend->script("GET", foldersPath, 200, folders);
        VaultUploadProgressService progress;
        VaultItemSaver saver(*f->vault, progress);
        NoPicker picker;
        QWidget host;
        host.resize(800, 420);
        auto* sheet = new AddVaultItemView(vaultUser, std::nullopt, nullptr, {}, {}, &host,
                                           AddVaultItemServices{f->vault, &saver, &picker});
        host.show();
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_COMPARE(sheet->folderPills().size(), 9);
        FolderPill* pill = sheet->folderPills().at(2);

        Reader reader;
        QVERIFY2(reader.joined(), "the program is not on the accessibility bus");
        const QJsonObject hidden =
            reader.find(QStringLiteral("Folder 1"), QStringLiteral("push button"));
        QVERIFY(hidden.value("found").toBool());
        QVERIFY(!has(hidden, "showing"));
        QVERIFY(extents(hidden).isEmpty());

        QScrollArea* area = nullptr;
        for (QWidget* w = pill->parentWidget(); w; w = w->parentWidget())
            if (auto* found = qobject_cast<QScrollArea*>(w))
                area = found;
        QVERIFY(area);
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QApplication::processEvents();
        const QJsonObject shown = reader.ask({{"read", true}});
        QVERIFY(has(shown, "showing"));
        QCOMPARE(extents(shown), onScreen(pill));
        QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {},
                          host.mapFromGlobal(extents(shown).center()));
        QCOMPARE(sheet->selectedFolderId(), std::optional<QUuid>(ids.at(1)));
        if (const QByteArray shots = qgetenv("ZERED_SHOTS"); !shots.isEmpty())
            host.grab().save(QString::fromLocal8Bit(shots) + "/folder-picked.png");
    }

    // The banner is named after what it shows, and each step reaches the screen reader.
    void theUploadBannerSaysWhatIsUploadingAndHowFar()
    {
        VaultUploadProgressService progress;
        QWidget window;
        window.resize(800, 300);
        VaultUploadProgressBanner banner(&progress, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        progress.begin(QStringLiteral("Report.pdf"));

        Reader reader;
        QVERIFY2(reader.joined(), "the program is not on the accessibility bus");
        QVERIFY(reader.find(QStringLiteral("Uploading: Report.pdf, step 1 of 3"))
                    .value("found")
                    .toBool());
        QTimer::singleShot(300, &progress,
                           [&progress] { progress.setStep(VaultUploadStep::processing()); });
        QTimer::singleShot(1000, &progress,
                           [&progress] { progress.setStep(VaultUploadStep::ready()); });
        const QJsonArray names = reader.ask({{"names", 2}}).value("names").toArray();
        QVERIFY2(names.contains(QStringLiteral("Processing: Report.pdf, step 2 of 3")) &&
                     names.contains(QStringLiteral("Added to Vault: Report.pdf")),
                 QJsonDocument(names).toJson());
    }
};

QTEST_MAIN(ControlsAccessibilityE2ETest)
#include "ControlsAccessibilityE2ETest.moc"
