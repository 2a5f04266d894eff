#include "../../support/FakePasteSink.h"
#include "design/Color.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/Motion.h"
#include "platform/Settings.h"
#include "promptbar/AutoPasteService.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/FloatingPromptSummaryCard.h"
#include "promptbar/FloatingRootParts.h"
#include "promptbar/FloatingRootView.h"
#include "promptbar/InputCapsule.h"
#include "promptbar/PromptBarView.h"

#include <QCursor>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zered;
using zered::testsupport::FakePasteSink;

namespace {

VaultDocument document(const QString& title, const QString& category)
{
    return *VaultDocument::fromJson(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                                {"user_id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                                {"title", title},
                                                {"category", category},
                                                {"tags", QJsonArray{}},
                                                {"created_at", "2025-01-01T10:00:00Z"},
                                                {"updated_at", "2025-01-01T10:00:00Z"}});
}

// The real bar and cards in the root, as the floating panel hosts them.
struct Bar
{
    QTemporaryDir dir;
    Settings settings{std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat)};
    FakePasteSink sink;
    AutoPasteService paste{settings, sink, sink, sink, sink, nullptr};
    DesktopViewModel model{DesktopViewModelServices{}};
    FloatingRootView root{&model, paste, FloatingRootView::defaultComponents()};
    PromptBarView* bar = qobject_cast<PromptBarView*>(root.barView());

    Bar()
    {
        settings.registerDefaults({{QLatin1String(SettingsKey::autoPaste), false}});
        model.setAllVaultItems({document("Quarterly report", "document"), document("Weekly report", "template")});
        root.show();
    }

    QRect in(const QWidget* w) const { return QRect(w->mapTo(&root, QPoint()), w->size()); }
    // Settled: no transition under way, and nothing moved over a turn of the event loop (a
    // change may reach the bar only on the next turn, and its layout on the one after).
    void settle()
    {
        QList<QRect> before;
        QTRY_VERIFY([&] {
            QList<QRect> now;
            for (const QWidget* w : root.findChildren<QWidget*>())
                now.append(w->isVisible() ? in(w) : QRect());
            const bool still = now == before && root.findChildren<QGraphicsEffect*>().isEmpty();
            before = now;
            return still;
        }());
    }
};

void compositorRows()
{
    QTest::addColumn<bool>("compositor");
    QTest::newRow("compositor") << true;
    QTest::newRow("no compositor") << false;
}

} // namespace

class BarLayoutTest : public QObject
{
    Q_OBJECT
    QTemporaryDir config_;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        Fonts::registerBundledFonts();
        QCursor::setPos(5000, 5000);
    }
    void cleanup() { Glass::setTranslucentOverride(-1); }

    // The gaps between the pieces are the design's own, with and without a compositor: no piece
    // keeps room around itself for its shadow.
    void gapsAndPanelSize_data()
    {
        compositorRows();
    }

    void gapsAndPanelSize()
    {
        QFETCH(bool, compositor);
        Glass::setTranslucentOverride(compositor ? 1 : 0);
        Bar b;
        QSignalSpy reports(&b.root, &FloatingRootView::sizeReported);

        // Text mode: capsule 8 above the buttons, 4 below the column's top; the panel is the
        // capsule's 700 plus the bar's and the root's insets wide.
        b.bar->switchToTextMode();
        b.settle();
        const QRect capsule = b.in(b.bar->capsule());
        const QRect row = b.in(b.bar->micButton()->parentWidget());
        QCOMPARE(capsule.width(), 700);
        QCOMPARE(row.top() - capsule.bottom() - 1, 8);
        b.root.reportSize(true);
        QCOMPARE(reports.last().first().toSize(),
                 QSize(700 + 20 + 40, 157 + 4 + capsule.height() + 8 + 52 + 6 + 7 + 8));

        // "@" menu over the chips over the capsule.
        b.model.setSelectedDocuments({b.model.allVaultItems().at(0)});
        b.model.setInputText(QStringLiteral("Draft @"));
        b.settle();
        const QRect menu = b.in(b.bar->vaultMenu());
        const QRect chips = b.in(b.bar->tagsRow());
        QCOMPARE(menu.width(), 320);
        QCOMPARE(chips.top() - menu.bottom() - 1, 8);
        QCOMPARE(b.in(b.bar->capsule()).top() - chips.bottom() - 1, 8 + 4);

        // Idle, then the question card 6 above the bar.
        b.bar->resetAction();
        b.settle();
        InteractiveElement toggle{QStringLiteral("t"), InteractiveElementType::Toggle, QStringLiteral("Formal?"),
                                  {}, {}, {}, {}, {}};
        b.model.setInteractiveElements({toggle});
        b.settle();
        QCOMPARE(b.in(b.bar).top() - b.in(b.root.questionCard()).bottom() - 1, 6);

        // The toast 6 above the summary card, whose glass ends 12 + 6 above the bar.
        b.model.setInteractiveElements({});
        PromptSummary summary;
        summary.understood = {QStringLiteral("A board update")};
        b.model.setPromptSummary(summary);
        b.paste.showToast();
        b.model.setIsThinking(true);
        b.settle();
        auto* card = qobject_cast<FloatingPromptSummaryCard*>(b.root.summaryCard());
        QVERIFY(card);
        const QRect glass = b.in(card->body());
        QCOMPARE(glass.top() - b.in(b.root.copiedToast()).bottom() - 1, 6);
        QCOMPARE(b.in(b.root.thinkingRow()).top() - glass.bottom() - 1, 12 + 6);
        QCOMPARE(b.in(b.bar).top() - b.in(b.root.thinkingRow()).bottom() - 1, 6);
    }

    // Sending is one change: the capsule is gone in the first frame after it, never fading over
    // the thinking row that takes its place, even on a desktop that animates.
    void sendShowsNoFrameOfTheCapsule()
    {
        Glass::setTranslucentOverride(1);
        Bar b;
        b.bar->switchToTextMode();
        b.model.setInputText(QStringLiteral("Draft the update"));
        b.settle();
        // The panel keeps the root's bottom edge in place: compare from there.
        const QRect capsule = b.in(b.bar->capsule()).translated(0, -b.root.height());
        b.bar->sendAction();
        for (int frame = 0; frame < 12; ++frame) {
            QTest::qWait(16);
            const QImage image = b.root.grab().toImage().convertToFormat(QImage::Format_ARGB32);
            QRegion stale(capsule.translated(0, b.root.height()));
            stale -= QRegion(b.in(b.bar->micButton()->parentWidget()));
            if (QWidget* thinking = b.root.thinkingRow())
                stale -= QRegion(b.in(thinking));
            int painted = 0;
            for (const QRect& r : stale)
                for (int y = r.top(); y <= r.bottom() && y < image.height(); ++y)
                    for (int x = r.left(); x <= r.right() && x < image.width(); ++x)
                        painted += qAlpha(image.pixel(x, y)) > 8;
            QVERIFY2(painted == 0, qPrintable(QStringLiteral("frame %1: %2 pixels").arg(frame).arg(painted)));
        }
    }

    // Without a compositor the window is cut to a one-bit outline: no shadow is drawn, and the
    // glass is either fully there or not at all, so no edge pixel can show dark.
    void noCompositorFallback_data()
    {
        compositorRows();
    }

    void noCompositorFallback()
    {
        QFETCH(bool, compositor);
        Glass::setTranslucentOverride(compositor ? 1 : 0);
        Bar b;
        b.bar->switchToTextMode();
        b.settle();
        const ShadowHost* host = b.root.findChild<ShadowHost*>();
        QTRY_COMPARE(host->shadows().isEmpty(), !compositor);

        QImage image(80, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            Glass::paintFill(p, Glass::capsule(QRectF(0.5, 0.5, 79, 39)), Color::zeredSmoke());
        }
        bool partial = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                partial = partial || (qAlpha(image.pixel(x, y)) != 0 && qAlpha(image.pixel(x, y)) != 255);
        QCOMPARE(partial, compositor);
    }
};

QTEST_MAIN(BarLayoutTest)
#include "BarLayoutTest.moc"
