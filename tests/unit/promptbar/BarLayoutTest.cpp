#include "../../support/FakePasteSink.h"
#include "../../support/SteppedTime.h"
#include "design/Color.h"
#include "design/Compositor.h"
#include "design/FittedScroll.h"
#include "design/Fonts.h"
#include "design/Glass.h"
#include "design/HeightFitting.h"
#include "design/ShadowHost.h"
#include "platform/Settings.h"
#include "promptbar/AutoPasteService.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/FloatingPromptSummaryCard.h"
#include "promptbar/FloatingQuestionCard.h"
#include "promptbar/FloatingRootParts.h"
#include "promptbar/FloatingRootView.h"
#include "promptbar/InputCapsule.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/PromptBarView.h"
#include "promptbar/PromptFailureLine.h"
#include "promptbar/PromptTransport.h"
#include "promptbar/WindowManager.h"
#include "support/RecordPrinters.h"

#include <QApplication>
#include <QBackingStore>
#include <QCoro/QCoroTimer>
#include <QCursor>
#include <QGraphicsEffect>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

using namespace zered;
using zered::testsupport::FakePasteSink;
using zered::testsupport::SteppedTime;

namespace {

VaultDocument document(const QString& title, const QString& category,
                       const QString& source = QStringLiteral("manual"))
{
    return *VaultDocument::fromJson(
        QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                    {"user_id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                    {"title", title},
                    {"category", category},
                    {"source", source},
                    {"tags", QJsonArray{}},
                    {"created_at", "2025-01-01T10:00:00Z"},
                    {"updated_at", "2025-01-01T10:00:00Z"}});
}

// A workflow still building the prompt while the test looks: the bar keeps thinking.
class BuildingWorkflow final : public PromptTransport
{
public:
    QCoro::Task<PromptTransportResult> send(PreparedPromptRequest) override
    {
        co_await QCoro::sleepFor(std::chrono::hours(1));
        co_return PromptTransportResult{
            PromptTransportResult::Outcome::Failed, 0, {}, QStringLiteral("no answer")};
    }
};

DesktopViewModelServices withWorkflow(PromptTransport& workflow)
{
    DesktopViewModelServices services;
    services.transport = &workflow;
    services.webhookUrl = QUrl(QStringLiteral("http://127.0.0.1:9/webhook/prompt"));
    return services;
}

// The real bar and cards in the root, as the floating panel hosts them.
struct Bar
{
    QTemporaryDir dir;
    Settings settings{
        std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat)};
    FakePasteSink sink;
    AutoPasteService paste{settings, sink, sink, sink, sink, nullptr};
    BuildingWorkflow workflow;
    DesktopViewModel model{withWorkflow(workflow)};
    FloatingRootView root{&model, paste, FloatingRootView::defaultComponents()};
    PromptBarView* bar = qobject_cast<PromptBarView*>(root.barView());
    std::unique_ptr<WindowManager> windows;

    Bar()
    {
        settings.registerDefaults({{QLatin1String(SettingsKey::autoPaste), false}});
        model.setAllVaultItems(
            {document("Quarterly report", "document"), document("Weekly report", "template")});
        root.show();
    }

    ~Bar()
    {
        // The panel gives the root back before it goes.
        if (windows) {
            root.hide();
            root.setParent(nullptr);
        }
    }

    // In the floating panel, as the app shows it.
    KeyablePanel* inPanel()
    {
        windows = std::make_unique<WindowManager>();
        windows->setupPanel(&root);
        windows->panel()->orderFront();
        return QTest::qWaitForWindowExposed(windows->panel()) ? windows->panel() : nullptr;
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

// Two pixels that a person can tell apart (a faint shadow's edge cannot be).
bool differs(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))}) > 8;
}

QImage backingStoreImage(QWidget* window)
{
    return static_cast<QImage*>(window->backingStore()->paintDevice())->copy();
}

// Hands every frame a window paints, as it painted it, to `seen`: its backing store right after
// each repaint asked of it and each exposure.
class FrameRecorder : public QObject
{
public:
    FrameRecorder(QWidget* window, std::function<void(const QImage&)> seen)
        : window_(window)
        , seen_(std::move(seen))
    {
        window_->installEventFilter(this);
        window_->windowHandle()->installEventFilter(this);
    }
    ~FrameRecorder() override
    {
        window_->removeEventFilter(this);
        window_->windowHandle()->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool paints = (watched == window_ && event->type() == QEvent::UpdateRequest) ||
                            (watched == window_->windowHandle() && event->type() == QEvent::Expose);
        if (!paints || inside_)
            return false;
        // The event runs its whole course (the window's own handling included), then the frame
        // it produced is looked at; what the looking paints is no frame of its own.
        inside_ = true;
        QCoreApplication::sendEvent(watched, event);
        seen_(backingStoreImage(window_));
        inside_ = false;
        return true;
    }

private:
    QWidget* window_;
    std::function<void(const QImage&)> seen_;
    bool inside_ = false;
};

// Counts the paints a widget is asked for.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// Whether all of `w` shows inside the viewport of the scroll area it is in (or is in none).
bool wholeInView(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (const auto* area = qobject_cast<const QScrollArea*>(p))
            return area->viewport()->rect().contains(
                QRect(w->mapTo(area->viewport(), QPoint()), w->size()));
    return true;
}

// What the bar shows over a short screen.
enum class Shown { documents, templates, questions, summary };

void compositorRows()
{
    QTest::addColumn<bool>("compositor");
    QTest::newRow("compositor") << true;
    QTest::newRow("no compositor") << false;
}

} // namespace

Q_DECLARE_METATYPE(Shown)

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
    void gapsAndPanelSize_data() { compositorRows(); }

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
        InteractiveElement toggle{QStringLiteral("t"),
                                  InteractiveElementType::Toggle,
                                  QStringLiteral("Formal?"),
                                  {},
                                  {},
                                  {},
                                  {},
                                  {}};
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

    // On a small screen the text-mode bar narrows to fit it (the capsule, the chips and the
    // failure line), never below a field of a short sentence; on a large one it is the design's.
    void textModeFitsTheScreenWidth_data()
    {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("capsuleWidth");
        QTest::newRow("640") << 640 << 640 - 40 - 20;
        QTest::newRow("800") << 800 << 700;
        QTest::newRow("1920") << 1920 << 700;
        QTest::newRow("narrower than any bar") << 300 << 320;
    }
    void textModeFitsTheScreenWidth()
    {
        QFETCH(int, screenWidth);
        QFETCH(int, capsuleWidth);
        Bar b;
        b.root.fitToScreenWidth(screenWidth);
        b.bar->switchToTextMode();
        b.model.setSelectedDocuments(b.model.allVaultItems());
        b.model.setInputText(QString(300, QLatin1Char('w')) + QStringLiteral(" @"));
        b.model.setPromptFailure(
            PromptFailure{PromptFailure::Cause::Reported, QString(400, QLatin1Char('x')), 0});
        b.settle();
        QCOMPARE(b.bar->capsule()->width(), capsuleWidth);
        const int panelWidth = b.root.sizeHint().width();
        QCOMPARE(panelWidth, capsuleWidth + 20 + 40);
        for (QWidget* piece :
             {b.bar->capsule()->input()->parentWidget(), static_cast<QWidget*>(b.bar->tagsRow()),
              static_cast<QWidget*>(b.root.failureLine())}) {
            QVERIFY(piece);
            QVERIFY2(b.in(piece).left() >= 0 && b.in(piece).right() < panelWidth,
                     qPrintable(piece->metaObject()->className()));
        }
        // The field keeps its place inside the capsule.
        QVERIFY(b.in(b.bar->textInput()).right() < b.in(b.bar->capsule()->sendButton()).left());
    }

    // On a short screen whatever the bar shows stays on it: the space above the pieces gives
    // way, the question card keeps Skip and Continue in sight with its questions scrolling, a
    // menu shows fewer rows and scrolls with the lit row kept in view, the tall editor lowers.
    // On a tall one every piece has the design's own height.
    void wholeBarFitsAShortScreen_data()
    {
        QTest::addColumn<int>("screenHeight");
        QTest::addColumn<Shown>("shown");
        QTest::addColumn<int>("count");
        for (const int screen : {480, 600, 768, 1080}) {
            for (const int count : {0, 1, 3, 5}) {
                QTest::addRow("%d, \"@\" menu of %d", screen, count)
                    << screen << Shown::documents << count;
                QTest::addRow("%d, \"#\" menu of %d over the tall editor", screen, count)
                    << screen << Shown::templates << count;
            }
            for (const int count : {1, 3, 12})
                QTest::addRow("%d, %d long questions", screen, count)
                    << screen << Shown::questions << count;
            // A summary lists every document used: too many for any screen.
            for (const int count : {0, 3, 40})
                QTest::addRow("%d, summary of %d documents", screen, count)
                    << screen << Shown::summary << count;
        }
    }
    void wholeBarFitsAShortScreen()
    {
        QFETCH(int, screenHeight);
        QFETCH(Shown, shown);
        QFETCH(int, count);
        // The panel's bottom edge is 60 above the screen's: the rest is its room.
        const int room = screenHeight - 60;
        Bar b;
        QApplication::setActiveWindow(&b.root);
        QVERIFY(QTest::qWaitForWindowActive(&b.root));
        b.root.fitToScreenWidth(1920);
        b.root.fitToScreenHeight(room);

        const QString usageNote = QStringLiteral("Use it for the weekly board update, with the "
                                                 "figures of the quarter and the risks ahead");
        QList<VaultDocument> items;
        for (int i = 0; i < count; ++i)
            items.append(shown == Shown::templates
                             ? document(QStringLiteral("Report %1").arg(i), "template", usageNote)
                             : document(QStringLiteral("Quarterly report %1").arg(i), "document"));
        b.model.setAllVaultItems(items);
        if (shown == Shown::questions) {
            QList<InteractiveElement> questions;
            for (int i = 0; i < count; ++i)
                questions.append({QString::number(i),
                                  InteractiveElementType::MultiChoice,
                                  QStringLiteral("Which of the sections should the report open "
                                                 "with, and in what order? (%1)")
                                      .arg(i),
                                  QStringList{"Summary", "Figures of the quarter", "Risks",
                                              "Hiring", "Roadmap", "Customers", "Budget", "Other"},
                                  {},
                                  {},
                                  {},
                                  {}});
            b.model.setInteractiveElements(questions);
        } else if (shown == Shown::summary) {
            PromptSummary summary;
            for (int i = 0; i < 5; ++i) {
                summary.understood.append(QStringLiteral("A board update, point %1").arg(i));
                summary.included.append(QStringLiteral("The figures of quarter %1").arg(i));
                summary.assumptions.append(QStringLiteral("The board read update %1").arg(i));
            }
            for (int i = 0; i < count; ++i)
                summary.documentsUsed.append(
                    {QString::number(i), QStringLiteral("Report %1").arg(i), {}, 3});
            b.model.setPromptSummary(summary);
        } else {
            b.bar->switchToTextMode();
            if (count > 0)
                b.model.setSelectedDocuments({items.first()});
            b.model.setInputText(shown == Shown::templates
                                     ? QString(400, QLatin1Char('w')) + QStringLiteral(" #")
                                     : QStringLiteral("Draft @"));
        }
        b.settle();

        QVERIFY2(b.root.height() <= room, qPrintable(QString::number(b.root.height())));
        QList<QWidget*> pieces{b.bar->micButton()->parentWidget()};
        if (shown == Shown::questions) {
            pieces += {b.root.questionCard()};
        } else if (shown == Shown::summary) {
            pieces += {b.root.summaryCard()};
        } else {
            pieces += {b.bar->capsule(), b.bar->textInput()};
            if (count > 0)
                pieces += {b.bar->tagsRow()};
        }
        SuggestionMenu* menu = nullptr;
        if (shown == Shown::documents)
            menu = b.bar->vaultMenu();
        else if (shown == Shown::templates)
            menu = b.bar->templateMenu();
        QCOMPARE(menu && !menu->isEmpty(),
                 (shown == Shown::documents || shown == Shown::templates) && count > 0);
        if (menu && !menu->isEmpty())
            pieces += menu;
        for (const QWidget* piece : std::as_const(pieces)) {
            QVERIFY(piece && piece->isVisible());
            QVERIFY2(b.in(piece).top() >= 0 && b.in(piece).bottom() < b.root.height(),
                     piece->metaObject()->className());
        }
        // On a tall screen every piece has its own height, unless it has more than any screen
        // holds; then it scrolls.
        const bool moreThanAnyScreen = shown == Shown::summary && count == 40;
        if (screenHeight == 1080 && !moreThanAnyScreen) {
            for (QWidget* w : b.root.findChildren<QWidget*>())
                if (const auto* piece = dynamic_cast<const HeightFitting*>(w);
                    piece && w->isVisible())
                    QCOMPARE(w->height(), piece->naturalHeight());
            QCOMPARE(b.bar->textInput()->height(), shown == Shown::templates
                                                       ? PromptInput::tallEditorHeight
                                                       : b.bar->textInput()->sizeHint().height());
        }
        if (moreThanAnyScreen) {
            auto* card = qobject_cast<FloatingPromptSummaryCard*>(b.root.summaryCard());
            QVERIFY(card->sectionsArea()->height() < card->sectionsArea()->contentHeight());
        }

        if (menu && !menu->isEmpty()) {
            // Down through the rows and round again: the lit row is always wholly in view.
            for (int step = 0; step < count + 2; ++step) {
                QTest::keyClick(b.bar->textInput(), Qt::Key_Down);
                const int lit = menu->currentRow();
                QVERIFY(lit >= 0);
                QVERIFY2(wholeInView(menu->rows().at(lit)), qPrintable(QString::number(lit)));
            }
        }
        if (auto* card = qobject_cast<FloatingQuestionCard*>(b.root.questionCard())) {
            // Skip and Continue show whole under the questions, and Tab reaches every control
            // in turn, each scrolled into view, and then the buttons.
            for (const QWidget* button : {card->skipButton(), card->continueButton()})
                QVERIFY(!card->scrollArea()->isAncestorOf(button) && button->isVisible());
            QVERIFY(card->scrollArea()->isAncestorOf(QApplication::focusWidget()));
            int tabs = 0;
            while (QApplication::focusWidget() != card->continueButton() && tabs++ < 200) {
                QVERIFY2(wholeInView(QApplication::focusWidget()),
                         qPrintable(QString::number(tabs)));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            QCOMPARE(QApplication::focusWidget(), card->continueButton());
        }

        // Settled, nothing moves or paints again while nothing changes (but the summary's
        // countdown, and the field's caret, which blinks when the desktop asks for it).
        const int flashTime = QApplication::cursorFlashTime();
        const auto restoreFlash =
            qScopeGuard([flashTime] { QApplication::setCursorFlashTime(flashTime); });
        QApplication::setCursorFlashTime(0);
        b.settle();
        QSignalSpy reports(&b.root, &FloatingRootView::sizeReported);
        PaintCounter painted(&b.root);
        QTest::qWait(200);
        QCOMPARE(reports.count(), 0);
        if (shown != Shown::summary)
            QCOMPARE(painted.paints, 0);
    }

    // In the floating panel the room is what the screen's usable area has above the anchor:
    // a tall card keeps the panel on the screen, also once the bar is dragged up.
    void thePanelStaysOnItsScreen()
    {
        Bar b;
        KeyablePanel* panel = b.inPanel();
        QVERIFY(panel);
        QList<InteractiveElement> questions;
        for (int i = 0; i < 12; ++i)
            questions.append({QString::number(i),
                              InteractiveElementType::Text,
                              QStringLiteral("Anything else?"),
                              {},
                              {},
                              {},
                              {},
                              {}});
        b.model.setInteractiveElements(questions);
        const QRect usable = panel->screen()->availableGeometry();
        for (const qreal lift : {0.0, -usable.height() / 4.0}) {
            b.windows->moveBy(0, lift);
            b.settle();
            QTRY_COMPARE(panel->size(), b.root.size());
            QVERIFY2(usable.contains(panel->geometry()),
                     qPrintable(QStringLiteral("%1 px up").arg(-lift)));
        }
    }

    // Every frame the panel paints after Send or Reset shows the bar laid out as that change
    // asks, never a piece where it was before; after Send the capsule is gone in the first
    // frame, never fading over the thinking row that takes its place.
    void framesAfterSendOrReset_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::addColumn<bool>("reset");
        for (const bool compositor : {true, false}) {
            const char* desktop = compositor ? "compositor" : "no compositor";
            QTest::addRow("send, %s", desktop) << compositor << false;
            QTest::addRow("reset, %s", desktop) << compositor << true;
        }
    }

    void framesAfterSendOrReset()
    {
        QFETCH(bool, compositor);
        QFETCH(bool, reset);
        Glass::setTranslucentOverride(compositor ? 1 : 0);
        Bar b;
        KeyablePanel* panel = b.inPanel();
        QVERIFY(panel);
        b.bar->switchToTextMode();
        b.model.setInputText(QStringLiteral("Draft the update"));
        b.settle();
        // The panel has grown around the bar, whose picture it held back until then.
        QTRY_COMPARE(panel->size(), b.root.size());
        b.settle();
        // The panel keeps its bottom centre in place: compare from there.
        auto fromBottomCentre = [panel](const QWidget* w) {
            return QRect(w->mapTo(panel, QPoint()) - QPoint(panel->width() / 2, panel->height()),
                         w->size());
        };
        const QRect capsule = fromBottomCentre(b.bar->capsule());

        SteppedTime time;
        int frames = 0;
        FrameRecorder recorder(panel, [&](const QImage& shown) {
            ++frames;
            const QString frame = QStringLiteral("frame %1").arg(frames);
            // The same moment with every layout settled, painted again, is what was shown.
            for (int level = 0; level < 12; ++level)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            panel->repaint();
            QVERIFY2(backingStoreImage(panel) == shown,
                     qPrintable(frame + QStringLiteral(": a piece out of place")));
            if (reset)
                return;
            QRegion stale(capsule.translated(panel->width() / 2, panel->height()));
            stale -= QRegion(QRect(b.bar->micButton()->parentWidget()->mapTo(panel, QPoint()),
                                   b.bar->micButton()->parentWidget()->size()));
            if (QWidget* thinking = b.root.thinkingRow())
                stale -= QRegion(QRect(thinking->mapTo(panel, QPoint()), thinking->size()));
            // What the window shows where nothing is painted: its top corner, far above the bar
            // (transparent, or black where the window has no alpha).
            const QRgb empty = shown.pixel(0, 0);
            const qreal dpr = shown.devicePixelRatio();
            int painted = 0;
            for (const QRect& r : stale)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x) {
                        const QPoint at = (QPointF(x, y) * dpr).toPoint();
                        painted += shown.valid(at) && differs(shown.pixel(at), empty);
                    }
            QVERIFY2(painted == 0,
                     qPrintable(frame + QStringLiteral(": %1 pixels of the capsule").arg(painted)));
        });
        if (reset)
            b.bar->resetAction();
        else
            b.bar->sendAction();
        QCOMPARE(b.model.isThinking(), !reset);
        for (int step = 0; step < 40 && !QTest::currentTestFailed(); ++step)
            time.advanceBy(16);
        for (int step = 0; step < 200 && b.bar->capsule()->isVisibleTo(&b.root); ++step)
            time.advanceBy(16);
        QVERIFY(!b.bar->capsule()->isVisibleTo(&b.root));
        QVERIFY(frames > 0);
        QCOMPARE(b.model.isThinking(), !reset);
    }

    // Without a compositor the window is cut to a one-bit outline: no shadow is drawn, and the
    // glass is either fully there or not at all, so no edge pixel can show dark.
    void noCompositorFallback_data() { compositorRows(); }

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
                partial =
                    partial || (qAlpha(image.pixel(x, y)) != 0 && qAlpha(image.pixel(x, y)) != 255);
        QCOMPARE(partial, compositor);
    }
};

QTEST_MAIN(BarLayoutTest)
#include "BarLayoutTest.moc"
