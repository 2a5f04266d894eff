// The upload banner shows the import's step from the progress service: texts, colours, dots, the
// bounce on reaching ready, and where it sits.
#include "vault/VaultUploadProgressBanner.h"
#include "design/AnimationActivity.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Transition.h"
#include "support/RecordPrinters.h"

#include <QtTest>

using namespace zered;

Q_DECLARE_METATYPE(VaultUploadStep)

class VaultUploadProgressBannerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Fonts::registerBundledFonts();
        Motion::setEnabled(false);
    }

    // A screen reader hears what the card shows: the step, the document and how far it came.
    void steps_data()
    {
        QTest::addColumn<VaultUploadStep>("step");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("color");
        QTest::addColumn<int>("filled");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("uploading") << VaultUploadStep::uploading() << "Uploading"
                                   << "#567efc" << 1 << "Uploading: Report.pdf, step 1 of 3";
        QTest::newRow("processing") << VaultUploadStep::processing() << "Processing"
                                    << "#ff9f0a" << 2 << "Processing: Report.pdf, step 2 of 3";
        QTest::newRow("ready") << VaultUploadStep::ready() << "Added to Vault"
                               << "#34c759" << 3 << "Added to Vault: Report.pdf";
        QTest::newRow("upload failed")
            << VaultUploadStep::failed("Upload failed") << "Upload Failed"
            << "#eb5e5e" << 0 << "Upload Failed: Report.pdf";
        QTest::newRow("processing failed")
            << VaultUploadStep::failed("Processing failed") << "Upload Failed"
            << "#eb5e5e" << 0 << "Upload Failed: Report.pdf";
        QTest::newRow("failed with a reason")
            << VaultUploadStep::failed("Upload failed", "The file is too large") << "Upload Failed"
            << "#eb5e5e" << 0 << "Upload Failed: The file is too large";
    }

    void steps()
    {
        QFETCH(VaultUploadStep, step);
        QFETCH(QString, title);
        QFETCH(QString, color);
        QFETCH(int, filled);
        QFETCH(QString, spoken);
        VaultUploadProgressService progress;
        QWidget window;
        window.resize(900, 600);
        VaultUploadProgressBanner banner(&progress, &window);
        progress.begin("Report.pdf");
        const int twoLines = banner.cardRect().height();
        progress.setStep(step);
        QCOMPARE(banner.titleText(), title);
        QCOMPARE(banner.accessibleName(), spoken);
        progress.begin("Next.pdf");
        QCOMPARE(banner.accessibleName(), QStringLiteral("Uploading: Next.pdf, step 1 of 3"));
        progress.setStep(step);
        QCOMPARE(VaultUploadProgressBanner::look(step).color.name(), color);
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(banner.dotColor(n), n <= filled ? QColor(color) : Color::zeredLightGray());
        // Every step shows two lines, its title and the document's: a failure's message would
        // only say again what the title says ("Upload Failed", "Upload failed").
        QCOMPARE(banner.cardRect().height(), twoLines);
    }

    void bouncesOnlyWhenAnImportReachesReady()
    {
        VaultUploadProgressService progress;
        progress.begin("Doc");
        progress.setStep(VaultUploadStep::ready());
        QWidget window;
        VaultUploadProgressBanner banner(&progress, &window);
        // Found ready when built: no bounce.
        QVERIFY(!banner.iconBounced());
        QCOMPARE(banner.iconScale(), 1.0);
        progress.begin("Next");
        QVERIFY(!banner.iconBounced());
        progress.setStep(VaultUploadStep::ready());
        QVERIFY(banner.iconBounced());
        QCOMPARE(banner.iconScale(), 1.4);
        QTRY_COMPARE(banner.iconScale(), 1.0);
        // The same step again is no change.
        progress.setStep(VaultUploadStep::ready());
        QCOMPARE(banner.iconScale(), 1.0);
        progress.setStep(VaultUploadStep::failed("Upload failed"));
        QVERIFY(!banner.iconBounced());
    }

    // Built while no import runs, the banner stays hidden without a presence spring ticking for
    // nothing; an import then moves it in.
    void aBannerBuiltHiddenLeavesNothingRunning()
    {
        Motion::setEnabled(true);
        const auto restore = qScopeGuard([] { Motion::setEnabled(false); });
        VaultUploadProgressService progress;
        QWidget window;
        window.resize(900, 600);
        window.show();
        VaultUploadProgressBanner banner(&progress, &window);
        QVERIFY(!AnimationActivity::shared().isAnyRunning());
        QCOMPARE(banner.presence(), 0.0);
        progress.begin("Report.pdf");
        QVERIFY(AnimationActivity::shared().isAnyRunning());
        QTRY_COMPARE(banner.presence(), 1.0);
    }

    void sitsAtTheTopCentreAndLetsClicksThroughWhileHidden()
    {
        VaultUploadProgressService progress;
        QWidget window;
        window.resize(1000, 700);
        auto* other = new QWidget(&window);
        other->setGeometry(window.rect());
        VaultUploadProgressBanner banner(&progress, &window);
        window.show();
        QVERIFY(banner.isHidden());
        progress.begin(QString(300, 'x'));
        QTRY_VERIFY(banner.isVisible());
        QCOMPARE(banner.presence(), 1.0);
        const QRect card = banner.cardRect().translated(banner.pos());
        QCOMPARE(card.top(), VaultUploadProgressBanner::topPadding);
        QCOMPARE(card.width(), VaultUploadProgressBanner::maximumCardWidth);
        QCOMPARE(card.center().x(), window.width() / 2 - 1);
        QVERIFY(card.height() >= VaultUploadProgressBanner::minimumCardHeight);
        QVERIFY(!banner.testAttribute(Qt::WA_TransparentForMouseEvents));
        // A widget added later does not cover it.
        auto* later = new QWidget(&window);
        later->setGeometry(window.rect());
        later->show();
        QTRY_COMPARE(window.childAt(card.center()), static_cast<QWidget*>(&banner));
        progress.scheduleAutoDismiss(0);
        QTRY_VERIFY(banner.testAttribute(Qt::WA_TransparentForMouseEvents));
        QTRY_VERIFY(banner.isHidden());
        // The fading card keeps its last content.
        QCOMPARE(banner.documentTitleText(), QString(300, 'x'));
    }
};

QTEST_MAIN(VaultUploadProgressBannerTest)
#include "VaultUploadProgressBannerTest.moc"
