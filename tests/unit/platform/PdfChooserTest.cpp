// The PDF chooser lists folders and every file whose name ends in ".pdf", whatever its case.
#include "platform/PdfChooser.h"

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QtTest>

using namespace zered;

class PdfChooserTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listsPdfsInAnyCaseAndFolders()
    {
        QTemporaryDir dir;
        for (const char* name : {"a.pdf", "B.PDF", "c.Pdf", "notes.txt", "scan.pdf.png", "pdf"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Clients")));

        QFileDialog dialog;
        FileDialogPdfChooser::configure(dialog);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setDirectory(dir.path());
        dialog.show();
        auto* model = dialog.findChild<QFileSystemModel*>();
        QVERIFY(model);
        const QModelIndex root = model->index(dir.path());
        QStringList listed;
        QTRY_VERIFY(model->rowCount(root) > 0);
        QTest::qWait(200);  // the folder is read in the background: let it finish
        for (int row = 0; row < model->rowCount(root); ++row)
            listed << model->index(row, 0, root).data().toString();
        listed.sort();
        QCOMPARE(listed, (QStringList{"B.PDF", "Clients", "a.pdf", "c.Pdf"}));
    }
};

QTEST_MAIN(PdfChooserTest)
#include "PdfChooserTest.moc"
