// The file choosers list folders and every file whose name ends in one of their extensions,
// whatever its case: the PDF chooser ".pdf", the Vault's document picker ".pdf" and ".docx".
#include "platform/DocumentFilePicker.h"
#include "platform/PdfChooser.h"

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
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
    dialog.setDirectory(dir.path());
    dialog.show();
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!model)
        return {};
    const QModelIndex root = model->index(dir.path());
    if (!QTest::qWaitFor([&] { return model->rowCount(root) > 0; }))
        return {};
    QTest::qWait(200);  // the folder is read in the background: let it finish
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
};

QTEST_MAIN(PdfChooserTest)
#include "PdfChooserTest.moc"
