// A stand-in host for the add-to-Vault sheet and the document detail view until the main window
// and the Vault tab host them: signs a new user up on the configured backend (ZERED_SUPABASE_URL,
// ZERED_SUPABASE_ANON_KEY; `eval "$(scripts/localbackend env)"`), seeds two folders, a note with
// a checkbox and a form, and lists the user's documents. "Add to Vault" opens the sheet; a
// document opens the detail view, whose changes are stored through VaultService. The upload
// state is shown in a plain line at the top and logged.
//
//   zered-vault-host                 interactive
//   zered-vault-host --shots DIR     walks through the states and saves a screenshot of each
#include "backend/SupabaseManager.h"
#include "backend/VaultService.h"
#include "backend/VaultUploadProgressService.h"
#include "conversation/RichMessageView.h"
#include "conversation/VaultAnswerWriter.h"
#include "design/Fonts.h"
#include "design/PillButton.h"
#include "design/SharedViews.h"
#include "design/ZeredStrings.h"
#include "platform/supabase/SupabaseClient.h"
#include "vault/AddVaultItemView.h"
#include "vault/DocumentFolderMenu.h"
#include "vault/DocumentPreviewView.h"
#include "vault/FolderPill.h"
#include "vault/VaultDocumentDetailView.h"
#include "vault/ZeredDropZone.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

using namespace zered;

namespace {

QString stepText(const VaultUploadStep& step)
{
    switch (step.kind()) {
    case VaultUploadStep::Kind::Uploading:
        return QStringLiteral("Uploading…");
    case VaultUploadStep::Kind::Processing:
        return QStringLiteral("Processing…");
    case VaultUploadStep::Kind::Ready:
        return QStringLiteral("Ready");
    case VaultUploadStep::Kind::Failed:
        return QStringLiteral("Failed: ") + step.message();
    case VaultUploadStep::Kind::Unconfirmed:
        return QStringLiteral("Not confirmed: ") + step.reason();
    }
    return {};
}

void say(const QString& line)
{
    QTextStream(stdout) << "[VaultHost] " << line << Qt::endl;
}

QString makePdf(const QString& dir, const QString& name, int pages)
{
    const QString path = QDir(dir).filePath(name);
    QPdfWriter writer(path);
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPointSize(28);
    painter.setFont(font);
    for (int i = 0; i < pages; ++i) {
        if (i)
            writer.newPage();
        painter.drawText(QPointF(600, 1200),
                         QStringLiteral("Quarterly report — page %1").arg(i + 1));
        painter.drawRect(QRectF(600, 1500, 8000, 4000));
    }
    return path;
}

class Host : public QWidget
{
public:
    QUuid userId;
    QList<VaultFolder> folders;
    QList<VaultDocument> documents;
    QListWidget* list = nullptr;
    QLabel* banner = nullptr;
    QPointer<AddVaultItemView> sheet;
    QPointer<VaultDocumentDetailView> detail;

    Host()
    {
        resize(1200, 820);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 16, 24, 24);
        banner = new QLabel(this);
        banner->setAlignment(Qt::AlignCenter);
        banner->setFont(Fonts::instrumentSans(13, QFont::DemiBold));
        column->addWidget(banner);
        auto* add = new QPushButton(QStringLiteral("Add to Vault"), this);
        connect(add, &QPushButton::clicked, this, [this] { openSheet(); });
        column->addWidget(add, 0, Qt::AlignLeft);
        list = new QListWidget(this);
        connect(list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
            openDetail(QUuid(item->data(Qt::UserRole).toString()));
        });
        column->addWidget(list, 1);
        auto& progress = VaultUploadProgressService::shared();
        auto showState = [this, &progress] {
            banner->setText(progress.isVisible()
                                ? progress.documentTitle() + QStringLiteral(" — ") +
                                      stepText(progress.step())
                                : QString());
        };
        connect(&progress, &VaultUploadProgressService::stepChanged, this,
                [showState](const VaultUploadStep& s) {
                    say(QStringLiteral("step ") + stepText(s));
                    showState();
                });
        connect(&progress, &VaultUploadProgressService::isVisibleChanged, this,
                [showState](bool v) {
                    say(v ? QStringLiteral("banner shown") : QStringLiteral("banner hidden"));
                    showState();
                });
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        ZeredPageBackground::paint(p, QRectF(rect()));
    }

    QCoro::Task<void> reload()
    {
        documents = co_await VaultService::shared().fetchDocuments(userId);
        folders = co_await VaultService::shared().fetchFolders(userId);
        list->clear();
        for (const VaultDocument& d : documents) {
            auto* item = new QListWidgetItem(
                d.title + QStringLiteral("  (") + d.category.displayName() + QStringLiteral(", ") +
                d.mimeType.value_or(QStringLiteral("—")) + QStringLiteral(")"));
            item->setData(Qt::UserRole, d.id.toString());
            list->addItem(item);
        }
        if (detail) {
            for (const VaultDocument& d : documents)
                if (d.id == detail->document().id)
                    detail->setDocument(d);
            detail->setFolders(folders);
        }
    }

    void openSheet()
    {
        sheet = new AddVaultItemView(
            userId, std::nullopt, this,
            [this](const VaultDocument& d) {
                say(QStringLiteral("saved ") + d.title);
                reload();
            },
            [this] {
                if (sheet)
                    sheet->deleteLater();
            },
            this);
        sheet->show();
    }

    // As the Vault tab keeps an answer: in the list and the open document at once, and stored.
    void answer(const QUuid& id, const InteractiveResponse& responses)
    {
        for (VaultDocument& d : documents) {
            if (d.id != id)
                continue;
            d.interactiveResponses = responses;
            if (detail && detail->document().id == id)
                detail->setDocument(d);
        }
        say(QStringLiteral("answered"));
        VaultAnswerWriter::shared().save(id, responses);
    }

    // What the Vault tab does with the detail view's reports: store, then pass the result back.
    void openDetail(const QUuid& id)
    {
        const auto it = std::find_if(documents.cbegin(), documents.cend(),
                                     [&](const auto& d) { return d.id == id; });
        if (it == documents.cend())
            return;
        auto store = [this](QCoro::Task<void> task) -> QCoro::Task<void> {
            try {
                co_await std::move(task);
            } catch (const Error& e) {
                say(QStringLiteral("store failed: ") + e.description());
            }
            co_await reload();
        };
        detail = new VaultDocumentDetailView(
            *it, folders, [this] { detail->deleteLater(); },
            [this, id, store] {
                detail->deleteLater();
                store(VaultService::shared().deleteDocument(id, std::nullopt));
            },
            [id, store](const QString& t) { store(VaultService::shared().renameDocument(id, t)); },
            [this, id](const InteractiveResponse& r) { answer(id, r); },
            [id, store](const QString& t, const QString& c, const InteractiveResponse&) {
                say(QStringLiteral("save ") + t);
                store(VaultService::shared().updateDocument(id, t, c, std::nullopt));
            },
            [id, store](std::optional<QUuid> f) {
                store(VaultService::shared().moveDocument(id, f));
            },
            [id, store](const QStringList& tags) {
                store(VaultService::shared().updateTags(id, tags));
            },
            this);
        detail->show();
    }
};

QCoro::Task<void> seed(Host& host)
{
    SupabaseClient& client = SupabaseManager::shared().client();
    const QString email = QStringLiteral("host-%1@example.com")
                              .arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
    const QString password = QStringLiteral("correct horse battery");
    co_await client.auth().signUp(email, password);
    const Session session = co_await client.auth().session();
    host.userId = session.user.id;
    say(QStringLiteral("signed up ") + email);
    auto& vault = VaultService::shared();
    for (const QString& name : {QStringLiteral("Clients"), QStringLiteral("Personal")})
        co_await vault.createFolder(host.userId, name, std::nullopt);

    VaultDocument note;
    note.id = QUuid::createUuid();
    note.userId = host.userId;
    note.title = QStringLiteral("Follow-ups");
    note.contentText =
        QStringLiteral("## This week\n- [ ] call back\n- [x] send the deck\n- [TOGGLE] Send a copy "
                       "to the team?\n- [SLIDER:0-10] How urgent?\n**Budget** is due *Friday*.");
    note.category = VaultCategory::Note;
    note.tags = {QStringLiteral("work"), QStringLiteral("q3")};
    note.wordCount = 18;
    note.createdAt = note.updatedAt = QDateTime::currentDateTimeUtc();
    co_await vault.addDocument(note);

    VaultDocument old;
    old.id = QUuid::createUuid();
    old.userId = host.userId;
    old.title = QStringLiteral("Contract scan (old import)");
    old.mimeType = QStringLiteral("application/pdf");
    old.category = VaultCategory::Document;
    old.createdAt = old.updatedAt = QDateTime::currentDateTimeUtc();
    co_await vault.addDocument(old);
    co_await host.reload();
}

QCoro::Task<void> pause(int ms)
{
    QTimer timer;
    timer.start(ms);
    co_await timer;
}

// The sheet's own scroll area (not one of its sideways rows), scrolled to its end.
void scrollSheetToEnd(AddVaultItemView* sheet)
{
    if (auto* area = sheet->card()->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly))
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
}

void shoot(const QString& dir, const QString& name)
{
    QApplication::processEvents();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    shot.save(QDir(dir).filePath(name + QStringLiteral(".png")));
    say(QStringLiteral("shot ") + name);
}

QCoro::Task<void> walk(Host& host, QString dir, QString files)
{
    co_await pause(800);
    shoot(dir, QStringLiteral("00-host"));
    // The sheet, idle.
    host.openSheet();
    co_await pause(600);
    shoot(dir, QStringLiteral("01-sheet-idle"));
    // A drag with a file over the drop zone.
    ZeredDropZone* zone = host.sheet->dropZone();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QDir(files).filePath(QStringLiteral("Report.PDF")))});
    QDragEnterEvent enter(zone->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &enter);
    co_await pause(700);
    shoot(dir, QStringLiteral("02-sheet-dragging"));
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(zone, &leave);
    // Dropped: the sheet's drop action with the dragged file.
    host.sheet->handleSelectedFiles(data.urls());
    QTest::keyClicks(host.sheet->tagField(), QStringLiteral(" Q3 Report "));
    QTest::keyClick(host.sheet->tagField(), Qt::Key_Return);
    QTest::keyClicks(host.sheet->tagField(), QStringLiteral("Budget"));
    QTest::keyClick(host.sheet->tagField(), Qt::Key_Return);
    co_await pause(400);
    if (host.sheet->folderPills().size() > 1)
        host.sheet->folderPills().at(1)->click();
    co_await pause(300);
    shoot(dir, QStringLiteral("03-sheet-pdf-chosen"));
    scrollSheetToEnd(host.sheet);
    co_await pause(200);
    shoot(dir, QStringLiteral("03b-sheet-pdf-chosen-end"));
    host.sheet->saveButton()->click();
    co_await pause(60);
    shoot(dir, QStringLiteral("04-banner-after-save"));
    co_await pause(2500);
    shoot(dir, QStringLiteral("05-banner-later"));

    // Browse: the real file dialog lists the Word file; choose it.
    host.openSheet();
    co_await pause(500);
    QTimer::singleShot(1000, [dir, files] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            say(QStringLiteral("no file dialog"));
            return;
        }
        dialog->setDirectory(files);
        dialog->selectFile(QStringLiteral("Plan.DOCX"));
        QTimer::singleShot(800, dialog, [dialog, dir] {
            shoot(dir, QStringLiteral("06-browse-dialog"));
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                name->setText(QStringLiteral("Plan.DOCX"));
                QTest::keyClick(name, Qt::Key_Return);
            }
            QTimer::singleShot(300, dialog, [dialog] {
                if (dialog->isVisible())
                    QMetaObject::invokeMethod(dialog, "accept");
            });
        });
    });
    host.sheet->dropZone()->browseButton()->click();
    co_await pause(400);
    shoot(dir, QStringLiteral("07-sheet-docx-chosen"));
    host.sheet->saveButton()->click();
    co_await pause(2500);

    // A note with tags and a folder.
    host.openSheet();
    co_await pause(500);
    QTest::keyClicks(host.sheet->titleField(), QStringLiteral("Call notes"));
    QTest::keyClicks(host.sheet->tagField(), QStringLiteral("clients"));
    QTest::keyClick(host.sheet->tagField(), Qt::Key_Return);
    if (host.sheet->folderPills().size() > 2)
        host.sheet->folderPills().at(2)->click();
    co_await pause(300);
    scrollSheetToEnd(host.sheet);
    co_await pause(200);
    shoot(dir, QStringLiteral("08-sheet-note"));
    host.sheet->saveButton()->click();
    co_await pause(2500);
    co_await host.reload();

    // The PDF in the detail view, with its preview.
    for (const VaultDocument& d : host.documents) {
        if (d.mimeType == QStringLiteral("application/pdf") && d.fileUrl) {
            host.openDetail(d.id);
            break;
        }
    }
    co_await pause(2500);
    shoot(dir, QStringLiteral("09-detail-pdf"));
    host.detail->deleteLater();
    co_await pause(200);
    for (const VaultDocument& d : host.documents) {
        if (d.mimeType && d.mimeType->contains(QLatin1String("word")) && d.fileUrl) {
            host.openDetail(d.id);
            break;
        }
    }
    co_await pause(2500);
    shoot(dir, QStringLiteral("10-detail-word"));
    host.detail->deleteLater();
    co_await pause(200);

    // The seeded note: tick its checkbox, save, move, tags.
    for (const VaultDocument& d : host.documents) {
        if (d.title == QLatin1String("Follow-ups")) {
            host.openDetail(d.id);
            break;
        }
    }
    co_await pause(700);
    shoot(dir, QStringLiteral("11-detail-note"));
    host.detail->noteView()->checkboxes().first()->click();
    co_await pause(400);
    shoot(dir, QStringLiteral("12-detail-note-ticked"));
    host.detail->saveButton()->click();
    co_await pause(150);
    shoot(dir, QStringLiteral("13-detail-saving"));
    co_await pause(1500);
    shoot(dir, QStringLiteral("14-detail-saved"));
    host.detail->changeFolderButton()->click();
    co_await pause(400);
    shoot(dir, QStringLiteral("15-folder-menu"));
    host.detail->folderMenu()->entries().at(1)->click();
    co_await pause(1200);
    host.detail->tagsEditButton()->click();
    // The editor easing in, as a strip of frames.
    for (int frame = 0; frame < 4; ++frame) {
        shoot(dir, QStringLiteral("16-tags-opening-%1").arg(frame));
        co_await pause(50);
    }
    QTest::keyClicks(host.detail->tagField(), QStringLiteral("#Follow Up"));
    QTest::keyClick(host.detail->tagField(), Qt::Key_Return);
    host.detail->removeTag(QStringLiteral("q3"));
    co_await pause(400);
    shoot(dir, QStringLiteral("16-tags-editing"));
    host.detail->tagsSaveButton()->click();
    co_await pause(1200);
    host.detail->startTitleEdit();
    co_await pause(300);
    shoot(dir, QStringLiteral("17-title-editing"));
    host.detail->commitTitleEdit();
    host.detail->deleteLater();
    co_await pause(200);

    for (const VaultDocument& d : host.documents) {
        if (d.title == QLatin1String("Contract scan (old import)")) {
            host.openDetail(d.id);
            break;
        }
    }
    co_await pause(600);
    shoot(dir, QStringLiteral("18-detail-empty-file"));
    host.detail->deleteLater();

    co_await host.reload();
    for (const VaultDocument& d : host.documents) {
        say(QStringLiteral("stored: ") + d.title + QStringLiteral(" | ") +
            d.mimeType.value_or(QString()) + QStringLiteral(" | tags ") +
            d.tags.join(QLatin1Char(',')) + QStringLiteral(" | folder ") +
            (d.folderId ? d.folderId->toString() : QStringLiteral("none")) +
            QStringLiteral(" | text ") +
            d.contentText.value_or(QString()).left(40).replace(QLatin1Char('\n'),
                                                               QLatin1Char('/')));
    }
    QApplication::quit();
}

} // namespace

int main(int argc, char** argv)
{
    Fonts::registerFontInstances();
    QApplication app(argc, argv);
    Fonts::registerBundledFonts();
    app.setFont(Fonts::instrumentSans(14));
    const QStringList args = app.arguments();
    const int shots = args.indexOf(QStringLiteral("--shots"));
    const QString dir = shots > 0 && shots + 1 < args.size() ? args.at(shots + 1) : QString();

    QTemporaryDir files;
    makePdf(files.path(), QStringLiteral("Report.PDF"), 3);
    // Not a real Word file: without LibreOffice the preview only offers to open it.
    {
        QFile docx(QDir(files.path()).filePath(QStringLiteral("Plan.DOCX")));
        docx.open(QIODevice::WriteOnly);
        docx.write("PK\x03\x04 plan");
    }

    Host host;
    host.show();
    auto start = [](Host& h, QString d, QString f) -> QCoro::Task<void> {
        try {
            co_await seed(h);
        } catch (const Error& e) {
            say(QStringLiteral("seeding failed: ") + e.description());
            QApplication::exit(1);
            co_return;
        }
        if (!d.isEmpty()) {
            QDir().mkpath(d);
            co_await walk(h, d, f);
        }
    };
    start(host, dir, files.path());
    return app.exec();
}
