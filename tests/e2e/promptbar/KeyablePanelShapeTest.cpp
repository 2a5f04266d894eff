// The panel's outline (the pixels that take clicks, and without a compositor the ones that show)
// is exactly what its content paints, whatever changed it: a piece appearing, growing, moving or
// going, a fade or a slide step, a repaint in place. And it costs nothing while nothing changes.
#include "../../support/FakePasteSink.h"
#include "../../support/IdleProbe.h"
#include "design/Compositor.h"
#include "design/Transition.h"
#include "platform/Settings.h"
#include "promptbar/AutoPasteService.h"
#include "promptbar/DesktopViewModel.h"
#include "promptbar/FloatingRootView.h"
#include "promptbar/KeyablePanel.h"
#include "promptbar/WindowManager.h"

#include <QBackingStore>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <vector>

using namespace zered;
using zered::testsupport::FakePasteSink;
using zered::testsupport::IdleProbe;

namespace {

// A rounded shape, at an opacity, with a mark beside it that only a repaint shows or removes.
class Piece : public QWidget
{
public:
    Piece(QWidget* parent, const QRect& geometry)
        : QWidget(parent)
    {
        setGeometry(geometry);
    }

    qreal opacity = 1.0;
    bool marked = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(opacity);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x56, 0x7E, 0xFC));
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, -12, 0), 9, 9);
        if (marked)
            p.fillRect(width() - 8, 0, 8, 8, Qt::black);
    }
};

// The pixels painted at all, or at least half covered, by a full look at the picture.
QRegion paintedAtLeast(const QImage& image, int minimumAlpha)
{
    QRegion region;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width();) {
            while (x < image.width() && qAlpha(line[x]) < minimumAlpha)
                ++x;
            const int start = x;
            while (x < image.width() && qAlpha(line[x]) >= minimumAlpha)
                ++x;
            if (x > start)
                region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

bool same(const QRegion& a, const QRegion& b)
{
    return a.xored(b).isEmpty();
}

// A panel holding two pieces in a content view of fixed size, shown.
struct Panel
{
    KeyablePanel panel;
    QWidget* content = new QWidget;
    Piece* first = new Piece(content, QRect(20, 30, 120, 40));
    Piece* second = new Piece(content, QRect(160, 100, 80, 60));
    QSignalSpy scans{&panel, &KeyablePanel::shapeScanned};

    Panel()
    {
        content->setFixedSize(300, 200);
        panel.setContentView(content);
        panel.setAllowsExternalFrameChanges(true);
        panel.setFrame(QRect(100, 100, 360, 240));
        panel.orderFront();
    }

    // The outline the panel keeps is the one a full look at what it shows gives. The picture is
    // the one on screen: painting it again would be a repaint the panel looks at.
    bool followsThePicture()
    {
        const auto* shown = dynamic_cast<const QImage*>(panel.backingStore()->paintDevice());
        if (!shown || shown->size() != panel.size())
            return false;
        return same(panel.inputRegion(), paintedAtLeast(*shown, 1)) &&
               same(panel.visibleRegion(), paintedAtLeast(*shown, 128));
    }

    // Makes a change that shows, and waits until it is on screen and the outline has followed.
    bool outlineFollows(const std::function<void()>& change)
    {
        const QRegion input = panel.inputRegion();
        const QRegion visible = panel.visibleRegion();
        change();
        return QTest::qWaitFor([&] {
            return (!same(panel.inputRegion(), input) || !same(panel.visibleRegion(), visible)) &&
                   followsThePicture();
        });
    }

    QRect inPanel(const QWidget* w) const { return QRect(w->mapTo(&panel, QPoint()), w->size()); }
};

// The panel's outline as the first frame after a change has been painted and sent.
class FirstFrame : public QObject
{
public:
    explicit FirstFrame(KeyablePanel* panel)
        : panel_(panel)
    {
        panel->installEventFilter(this);
    }

    bool seen = false;
    QRegion input;
    QRegion visible;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest || seen)
            return false;
        // The frame is painted and flushed within the panel's handling of its request.
        seen = true;
        static_cast<QObject*>(panel_)->event(event);
        input = panel_->inputRegion();
        visible = panel_->visibleRegion();
        return true;
    }

private:
    KeyablePanel* panel_;
};

} // namespace

class KeyablePanelShapeTest : public QObject
{
    Q_OBJECT

    QTemporaryDir configDir_;

private Q_SLOTS:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", configDir_.path().toLocal8Bit()); }
    void cleanup() { Glass::setTranslucentOverride(-1); }

    void outlineFollowsWhatIsPainted_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::addColumn<QString>("change");
        for (const bool compositor : {true, false}) {
            const char* desktop = compositor ? "compositor" : "no compositor";
            for (const char* change : {"appears", "grows", "shrinks", "moves", "hides", "fades",
                                       "fades back", "mark in place", "mark removed",
                                       "slides and fades", "effect removed", "panel grows"})
                QTest::addRow("%s, %s", change, desktop)
                    << compositor << QString::fromLatin1(change);
        }
    }

    void outlineFollowsWhatIsPainted()
    {
        QFETCH(bool, compositor);
        QFETCH(QString, change);
        Glass::setTranslucentOverride(compositor ? 1 : 0);
        Panel f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        QTRY_VERIFY(!f.panel.inputRegion().isEmpty());
        QTRY_VERIFY(f.followsThePicture());

        Piece* piece = f.second;
        auto* effect = new TransitionEffect(piece);
        auto repaint = [piece](auto&& apply) {
            return [piece, apply] {
                apply();
                piece->update();
            };
        };
        // The states some changes start from, on screen first.
        std::function<void()> start;
        if (change == QLatin1String("appears"))
            start = [piece] { piece->hide(); };
        else if (change == QLatin1String("fades back"))
            start = repaint([piece] { piece->opacity = 0.3; });
        else if (change == QLatin1String("mark removed"))
            start = repaint([piece] { piece->marked = true; });
        else if (change == QLatin1String("effect removed"))
            start = [piece, effect] {
                effect->setState(0.4, QPointF(0, 30), 0.9);
                piece->setGraphicsEffect(effect);
            };
        if (start)
            QVERIFY(f.outlineFollows(start));

        const QMap<QString, std::function<void()>> changes{
            {"appears", [piece] { piece->show(); }},
            {"grows", [piece] { piece->resize(130, 90); }},
            {"shrinks", [piece] { piece->resize(40, 30); }},
            {"moves", [piece] { piece->move(30, 120); }},
            {"hides", [piece] { piece->hide(); }},
            {"fades", repaint([piece] { piece->opacity = 0.3; })},
            {"fades back", repaint([piece] { piece->opacity = 1.0; })},
            {"mark in place", repaint([piece] { piece->marked = true; })},
            {"mark removed", repaint([piece] { piece->marked = false; })},
            // A step of a transition: the piece is drawn lower than where it stands.
            {"slides and fades",
             [piece, effect] {
                 effect->setState(0.4, QPointF(0, 30), 0.9);
                 piece->setGraphicsEffect(effect);
             }},
            {"effect removed", [piece] { piece->setGraphicsEffect(nullptr); }},
        };
        // Without a compositor the outline of the first frame that shows a piece come, gone or
        // moved is cut before that frame is sent: a pixel it still left out would be lost, one
        // it still kept would show black.
        FirstFrame first(&f.panel);
        if (change == QLatin1String("panel grows")) {
            f.panel.setFrame(QRect(80, 60, 420, 300));
            QTRY_VERIFY(f.followsThePicture());
        } else {
            QVERIFY(changes.contains(change));
            QVERIFY(f.outlineFollows(changes.value(change)));
        }
        if (!compositor &&
            QStringList{"appears", "grows", "shrinks", "moves", "hides"}.contains(change)) {
            QVERIFY(first.seen);
            QVERIFY(same(first.visible, f.panel.visibleRegion()));
            QVERIFY(same(first.input, f.panel.inputRegion()));
        }
    }

    void aRepaintLooksOnlyAtWhatItRepainted()
    {
        // A caret's blink, a level meter's bar: a small piece repainted again and again must not
        // cost a look at the whole window each time.
        for (const bool compositor : {true, false}) {
            Glass::setTranslucentOverride(compositor ? 1 : 0);
            Panel f;
            QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
            QTRY_VERIFY(f.followsThePicture());
            auto* caret = new Piece(f.content, QRect(60, 150, 14, 18));
            caret->show();
            QTRY_VERIFY(f.followsThePicture());
            // The window's first exposures are whole-window repaints: let them pass.
            IdleProbe probe;
            QVERIFY(probe.settle());
            for (int blink = 0; blink < 3; ++blink) {
                f.scans.clear();
                caret->opacity = blink % 2 ? 1.0 : 0.0;
                caret->update();
                QTRY_VERIFY(f.followsThePicture());
                QTRY_VERIFY(!f.scans.isEmpty());
                for (const QList<QVariant>& scan : std::as_const(f.scans)) {
                    const QRegion looked = scan.first().value<QRegion>();
                    QVERIFY2(f.inPanel(caret).contains(looked.boundingRect()),
                             qPrintable(QStringLiteral("blink %1 scanned %2,%3 %4x%5")
                                            .arg(blink)
                                            .arg(looked.boundingRect().x())
                                            .arg(looked.boundingRect().y())
                                            .arg(looked.boundingRect().width())
                                            .arg(looked.boundingRect().height())));
                }
            }
        }
    }

    void aMoveLooksOnlyWhereThePieceWasAndIs()
    {
        // Without a compositor the outline is cut before the frame too: from where the piece
        // went and came, not from the whole window.
        for (const bool compositor : {true, false}) {
            Glass::setTranslucentOverride(compositor ? 1 : 0);
            Panel f;
            QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
            QTRY_VERIFY(f.followsThePicture());
            IdleProbe probe;
            QVERIFY(probe.settle());
            f.scans.clear();
            const QRegion touched =
                QRegion(f.inPanel(f.first)) + f.inPanel(f.first).translated(0, 100);
            QVERIFY(f.outlineFollows([&f] { f.first->move(f.first->pos() + QPoint(0, 100)); }));
            QVERIFY(!f.scans.isEmpty());
            for (const QList<QVariant>& scan : std::as_const(f.scans)) {
                const QRegion looked = scan.first().value<QRegion>();
                QVERIFY2(looked.subtracted(touched).isEmpty(),
                         qPrintable(QStringLiteral("%1: scanned %2 rectangles within %3,%4 %5x%6")
                                        .arg(compositor ? "compositor" : "no compositor")
                                        .arg(looked.rectCount())
                                        .arg(looked.boundingRect().x())
                                        .arg(looked.boundingRect().y())
                                        .arg(looked.boundingRect().width())
                                        .arg(looked.boundingRect().height())));
            }
        }
    }

    void barAtRestNeitherLaysOutNorReshapes_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::newRow("compositor") << true;
        QTest::newRow("no compositor") << false;
    }

    void barAtRestNeitherLaysOutNorReshapes()
    {
        QFETCH(bool, compositor);
        Glass::setTranslucentOverride(compositor ? 1 : 0);
        QTemporaryDir dir;
        Settings settings{std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")),
                                                      QSettings::IniFormat)};
        settings.registerDefaults({{QLatin1String(SettingsKey::autoPaste), false}});
        FakePasteSink sink;
        AutoPasteService paste{settings, sink, sink, sink, sink, nullptr};
        DesktopViewModel model;
        auto* root = new FloatingRootView(&model, paste, FloatingRootView::defaultComponents());
        WindowManager windows;
        windows.setupPanel(root);
        KeyablePanel* panel = windows.panel();
        QSignalSpy scans(panel, &KeyablePanel::shapeScanned);
        IdleProbe probe;
        panel->orderFront();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QTRY_VERIFY(!scans.isEmpty());
        QVERIFY2(probe.settle(), qPrintable(probe.workDuring(300).join(QLatin1Char('\n'))));

        scans.clear();
        const QStringList work = probe.workDuring(700);
        QVERIFY2(work.isEmpty(), qPrintable(work.join(QLatin1Char('\n'))));
        QCOMPARE(scans.size(), 0);
        QVERIFY(!panel->inputRegion().isEmpty());
    }
};

QTEST_MAIN(KeyablePanelShapeTest)
#include "KeyablePanelShapeTest.moc"
