// The file choosers list folders and every file whose name ends in one of their extensions,
// whatever its case: the PDF chooser ".pdf", the Vault's document picker ".pdf" and ".docx".
#include "platform/PdfChooser.h"
#include "platform/DocumentFilePicker.h"
#include "platform/ImagePicker.h"

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace zered;

namespace {
// What a chooser's dialog lists of a folder holding a few files and a subfolder.
QStringList listed(const std::function<void(QFileDialog&)>& configure)
{
    QTemporaryDir dir;
    for (const char* name : {"a.pdf", "B.PDF", "c.Pdf", "notes.txt", "scan.pdf.png", "pdf",
                             "Plan.DOCX", "old.doc", "d.docx"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly))
            return {};
    }
    QDir(dir.path()).mkdir(QStringLiteral("Clients"));

    QFileDialog dialog;
    configure(dialog);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!model)
        return {};
    // The folder is read in the background: the listing is whole once the model says so.
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    dialog.setDirectory(dir.path());
    dialog.show();
    const QString path = QDir(dir.path()).canonicalPath();
    if (!QTest::qWaitFor([&] {
            for (const QList<QVariant>& folder : loaded)
                if (QDir(folder.first().toString()).canonicalPath() == path)
                    return true;
            return false;
        }))
        return {};
    const QModelIndex root = model->index(dir.path());
    QStringList names;
    for (int row = 0; row < model->rowCount(root); ++row)
        names << model->index(row, 0, root).data().toString();
    names.sort();
    return names;
}
} // namespace

class PdfChooserTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listsPdfsInAnyCaseAndFolders()
    {
        QCOMPARE(listed([](QFileDialog& d) { FileDialogPdfChooser::configure(d); }),
                 (QStringList{"B.PDF", "Clients", "a.pdf", "c.Pdf"}));
    }

    void documentPickerListsPdfAndWordInAnyCase()
    {
        QCOMPARE(listed([](QFileDialog& d) { FileDialogDocumentFilePicker::configure(d); }),
                 (QStringList{"B.PDF", "Clients", "Plan.DOCX", "a.pdf", "c.Pdf", "d.docx"}));
    }

    // The page that opened a chooser may be rebuilt while the dialog runs: the dialog goes with
    // it, and the chooser answers nothing instead of destroying it a second time.
    void parentGoneWhileOpenGivesNothing_data()
    {
        QTest::addColumn<QString>("chooser");
        QTest::newRow("PDF chooser") << "pdf";
        QTest::newRow("document picker") << "document";
        QTest::newRow("image picker") << "image";
    }

    void parentGoneWhileOpenGivesNothing()
    {
        QFETCH(QString, chooser);
        QPointer<QWidget> page = new QWidget;
        page->show();
        bool dialogWasUp = false;
        QTimer::singleShot(0, qApp, [&page, &dialogWasUp] {
            dialogWasUp = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr;
            delete page.data();
        });
        bool chosen = true;
        if (chooser == "pdf")
            chosen = FileDialogPdfChooser().choosePdf(page).has_value();
        else if (chooser == "document")
            chosen = FileDialogDocumentFilePicker().pickDocument(page).has_value();
        else
            chosen = FileDialogImagePicker().pickImage(page).has_value();
        QVERIFY(dialogWasUp);
        QVERIFY(!page);
        QVERIFY(!chosen);
    }
};

QTEST_MAIN(PdfChooserTest)
#include "PdfChooserTest.moc"
