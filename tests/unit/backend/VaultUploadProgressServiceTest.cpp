#include "backend/VaultUploadProgressService.h"
#include "support/RecordPrinters.h"

#include <QSignalSpy>
#include <QTest>

using namespace zered;

class VaultUploadProgressServiceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void beginShowsTitleAndUploading();
    void dismissKeepsLastStepAndTitle();
    void beginCancelsPendingDismissal();
    void laterScheduleCountsFromSecondCall();
    void stepEquality();
};

void VaultUploadProgressServiceTest::beginShowsTitleAndUploading()
{
    VaultUploadProgressService progress;
    QCOMPARE(progress.isVisible(), false);
    QCOMPARE(progress.step(), VaultUploadStep::uploading());
    QCOMPARE(progress.documentTitle(), QString());

    QSignalSpy visible(&progress, &VaultUploadProgressService::isVisibleChanged);
    progress.setStep(VaultUploadStep::failed(QStringLiteral("old")));
    progress.begin(QStringLiteral("Report.pdf"));
    QCOMPARE(progress.isVisible(), true);
    QCOMPARE(visible.count(), 1);
    QCOMPARE(progress.documentTitle(), QStringLiteral("Report.pdf"));
    QCOMPARE(progress.step(), VaultUploadStep::uploading());
}

void VaultUploadProgressServiceTest::dismissKeepsLastStepAndTitle()
{
    VaultUploadProgressService progress;
    progress.begin(QStringLiteral("Notes"));
    progress.setStep(VaultUploadStep::processing());
    progress.setStep(VaultUploadStep::ready());
    progress.scheduleAutoDismiss(0.05);
    QVERIFY(progress.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isVisible(), 2000);
    QCOMPARE(progress.step(), VaultUploadStep::ready());
    QCOMPARE(progress.documentTitle(), QStringLiteral("Notes"));
}

void VaultUploadProgressServiceTest::beginCancelsPendingDismissal()
{
    VaultUploadProgressService progress;
    progress.begin(QStringLiteral("First"));
    progress.setStep(VaultUploadStep::ready());
    progress.scheduleAutoDismiss(0.05);
    progress.begin(QStringLiteral("Second"));
    QTest::qWait(150);
    QVERIFY(progress.isVisible());
    QCOMPARE(progress.documentTitle(), QStringLiteral("Second"));
    QCOMPARE(progress.step(), VaultUploadStep::uploading());

    progress.scheduleAutoDismiss(0.05);
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isVisible(), 2000);
}

void VaultUploadProgressServiceTest::laterScheduleCountsFromSecondCall()
{
    VaultUploadProgressService progress;
    progress.begin(QStringLiteral("Doc"));
    progress.scheduleAutoDismiss(0.05);
    progress.scheduleAutoDismiss(60);
    // Well past the first call's time: only the second one counts.
    QTest::qWait(300);
    QVERIFY(progress.isVisible());
    progress.scheduleAutoDismiss(0.05);
    QTRY_VERIFY(!progress.isVisible());
}

void VaultUploadProgressServiceTest::stepEquality()
{
    const auto failedA = VaultUploadStep::failed(QStringLiteral("Upload failed"));
    QVERIFY(failedA == VaultUploadStep::failed(QStringLiteral("Upload failed")));
    QVERIFY(failedA != VaultUploadStep::failed(QStringLiteral("Other")));
    QVERIFY(failedA != VaultUploadStep::ready());
    QVERIFY(VaultUploadStep::ready() != VaultUploadStep::processing());
    QVERIFY(VaultUploadStep() == VaultUploadStep::uploading());
}

QTEST_GUILESS_MAIN(VaultUploadProgressServiceTest)
#include "VaultUploadProgressServiceTest.moc"
