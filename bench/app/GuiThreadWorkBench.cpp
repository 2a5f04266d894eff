// Work that would hold the GUI thread longer than a frame (16 ms) when a screen is built or
// painted, and what is left of it there now:
//   Backdrop/Decode             decoding the brand picture (1200 x 800 PNG) — on a worker, while
//                               the splash shows (BundledImages)
//   Backdrop/ToPixmap           what the GUI thread still does with the decoded picture
//   Backdrop/ScaledInPaint      a paint that scales the picture to an 550 x 704 half (as the
//                               welcome page did in every paint)
//   Backdrop/ComposedOnce       the same paint from the half composed once for its size
//   Welcome/BuildAndPaint       the onboarding's first page built and painted at 1100 x 720
//   Logo/Decode                 the 512 x 512 logo the onboarding's sidebar and the main window
//                               decode once
//   Note/KB:<n>/closing:0       a Vault note's detail panel built, laid out and painted, for
//                               notes of 1, 20 and 100 KB (the seeded Vault's longest is 20 KB)
//   Note/KB:<n>/closing:1       the same panel going
//   Note/LongestLaterTurn/KB:<n> the longest turn of the event loop after the opened panel's
//                               first frame (its later layout passes and paints)
//   NoteLines/lines:<n>/reshape:0 a note of 200, 1,000 and 3,000 lines (and of one, for the
//                               panel's own share): its panel built, laid out and painted once;
//                               the counters give the longest later turn and all later turns
//                               together until the event loop is quiet (means per opening)
//   NoteLines/lines:<n>/reshape:1 the opened panel made narrower (every line wraps anew) until
//                               its next frame; counters as above
//   Excerpt/KB:<n>              a template card's three-line excerpt of a 1 or 100 KB prompt
//   Pdf/LoadHere/pages:<n>      a PDF preview loaded and shown as it once was, all on the GUI
//                               thread (500 pages: the most a preview shows; 20,000: a hostile
//                               file)
//   Pdf/Preview/pages:<n>       the GUI thread's share now: the document loads on a worker (a file
//                               of too many pages is not loaded) and only the view is set here
// Offscreen. Goal: every row that runs on the GUI thread under 16 ms.
//
//   build/bench/app/GuiThreadWorkBench
#include "backend/DocumentPreviewLoader.h"
#include "design/BundledImages.h"
#include "design/Fonts.h"
#include "design/StyledTextView.h"
#include "model/VaultDocument.h"
#include "onboarding/OnboardingViewModel.h"
#include "onboarding/OnboardingWelcome.h"
#include "platform/PdfEngine.h"
#include "platform/PluginModule.h"
#include "platform/Settings.h"
#include "platform/secrets/MemorySessionStore.h"
#include "platform/supabase/SupabaseClient.h"
#include "vault/VaultDocumentDetailView.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

using namespace zered;

namespace {

const QString logoPath = QStringLiteral(":/images/ZeredLogo.png");
const QSize halfSize(550, 704);

void backdropDecode(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QImage(BundledImages::brandBackdropPath()));
}
BENCHMARK(backdropDecode)->Name("Backdrop/Decode")->Unit(benchmark::kMillisecond);

void backdropToPixmap(benchmark::State& state)
{
    const QImage decoded(BundledImages::brandBackdropPath());
    for (auto _ : state)
        benchmark::DoNotOptimize(QPixmap::fromImage(decoded));
}
BENCHMARK(backdropToPixmap)->Name("Backdrop/ToPixmap")->Unit(benchmark::kMillisecond);

void backdropScaledInPaint(benchmark::State& state)
{
    const QPixmap picture(BundledImages::brandBackdropPath());
    QImage target(halfSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&target);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF filled =
            QSizeF(picture.size()).scaled(halfSize, Qt::KeepAspectRatioByExpanding);
        p.drawPixmap(QRectF(QPointF((halfSize.width() - filled.width()) / 2,
                                    (halfSize.height() - filled.height()) / 2),
                            filled),
                     picture, QRectF(picture.rect()));
    }
}
BENCHMARK(backdropScaledInPaint)->Name("Backdrop/ScaledInPaint")->Unit(benchmark::kMillisecond);

void backdropComposedOnce(benchmark::State& state)
{
    const QPixmap composed =
        BundledImages::filling(QPixmap(BundledImages::brandBackdropPath()), halfSize, 1.0);
    QImage target(halfSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&target);
        p.drawPixmap(0, 0, composed);
    }
}
BENCHMARK(backdropComposedOnce)->Name("Backdrop/ComposedOnce")->Unit(benchmark::kMillisecond);

void welcomeBuildAndPaint(benchmark::State& state)
{
    QTemporaryDir dir;
    Settings settings(
        std::make_unique<QSettings>(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat));
    OnboardingServices services;
    services.settings = &settings;
    OnboardingViewModel vm(services);
    BundledImages::prefetch(BundledImages::brandBackdropPath());
    for (auto _ : state) {
        OnboardingWelcome page(vm);
        page.resize(1100, 720);
        benchmark::DoNotOptimize(page.grab());
    }
}
BENCHMARK(welcomeBuildAndPaint)->Name("Welcome/BuildAndPaint")->Unit(benchmark::kMillisecond);

void logoDecode(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QImage(logoPath));
}
BENCHMARK(logoDecode)->Name("Logo/Decode")->Unit(benchmark::kMillisecond);

// A note as people write them: short paragraphs, bullets and a few checkboxes.
QString note(int kilobytes)
{
    static const QStringList lines{
        QStringLiteral("# Interview with the café owner"),
        QStringLiteral(
            "She opens at seven and the first hour is the busiest of the day, mostly regulars."),
        QStringLiteral("- The card machine fails when the network is slow"),
        QStringLiteral("- [ ] Ask for last year's figures"),
        QStringLiteral("- [x] Send the summary to the team"),
        QStringLiteral("Pricing is set once a year; suppliers change more often than that."),
    };
    QString text;
    for (int i = 0; text.size() < kilobytes * 1024; ++i)
        text += lines[i % lines.size()] + QLatin1Char('\n');
    return text;
}

// A note of `kilobytes` and what its detail panel needs around it. Nothing is fetched for a
// note: the preview loader only has to exist.
struct NoteScene
{
    explicit NoteScene(int kilobytes)
        : client(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("anon"),
                 std::make_unique<MemorySessionStore>())
        , loader(client)
    {
        document.id = QUuid::createUuid();
        document.userId = QUuid::createUuid();
        document.title = QStringLiteral("Research interview notes");
        document.category = VaultCategory::Note;
        document.contentText = note(kilobytes);
        document.createdAt = document.updatedAt = QDateTime::currentDateTimeUtc();
        host.resize(880, 600);
        host.show();
        // The first panel pays once for the fonts and the window's first frame: not measured.
        delete open();
        QCoreApplication::processEvents();
    }
    VaultDocumentDetailView* open()
    {
        auto* view = new VaultDocumentDetailView(document, {}, {}, {}, {}, {}, {}, {}, {}, &host,
                                                 DocumentDetailServices{&loader, nullptr});
        view->resize(680, 560);
        view->show();
        return view;
    }

    VaultDocument document;
    SupabaseClient client;
    DocumentPreviewLoader loader;
    QWidget host;
};

void noteDetail(benchmark::State& state)
{
    NoteScene scene(int(state.range(0)));
    const bool closing = state.range(1) != 0;
    QImage frame(QSize(680, 560), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (closing)
            state.PauseTiming();
        VaultDocumentDetailView* view = scene.open();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        view->render(&frame);
        if (closing) // what the open panel left to do is done before it goes
            QCoreApplication::sendPostedEvents();
        if (closing)
            state.ResumeTiming();
        else
            state.PauseTiming();
        delete view;
        QCoreApplication::sendPostedEvents();
        if (!closing)
            state.ResumeTiming();
    }
}
BENCHMARK(noteDetail)
    ->Name("Note")
    ->ArgNames({"KB", "closing"})
    ->ArgsProduct({{1, 20, 100}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A template card's three-line excerpt of a long prompt: built, measured and painted as the
// card does it.
void excerpt(benchmark::State& state)
{
    const QString text = note(int(state.range(0)));
    QImage frame(QSize(360, 60), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        StyledTextView view;
        view.setTextFont(Fonts::instrumentSans(12));
        view.setMaximumLines(3);
        view.setPlainText(text);
        benchmark::DoNotOptimize(view.sizeHint());
        view.resize(360, view.heightForWidth(360));
        view.render(&frame);
    }
}
BENCHMARK(excerpt)->Name("Excerpt")->ArgNames({"KB"})->Arg(1)->Arg(100)->Unit(
    benchmark::kMillisecond);

// The longest turn of the event loop once an opened note has been built and shown: what its
// later layout passes and paints cost.
void noteRest(benchmark::State& state)
{
    NoteScene scene(int(state.range(0)));
    for (auto _ : state) {
        VaultDocumentDetailView* view = scene.open();
        QCoreApplication::sendPostedEvents();
        double longest = 0;
        QElapsedTimer turn;
        for (int i = 0; i < 200; ++i) {
            turn.start();
            QCoreApplication::processEvents();
            longest = std::max(longest, turn.nsecsElapsed() / 1e9);
        }
        state.SetIterationTime(longest);
        delete view;
        QCoreApplication::sendPostedEvents();
    }
}
BENCHMARK(noteRest)
    ->Name("Note/LongestLaterTurn")
    ->ArgNames({"KB"})
    ->Arg(20)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A note of `lines` lines as people write them.
QString noteOfLines(int lines)
{
    const QString one = note(1);
    const QStringList pool = one.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList out;
    for (int i = 0; i < lines; ++i)
        out.append(pool.at(i % pool.size()));
    return out.join(QLatin1Char('\n'));
}

// Turns the event loop until it has nothing left to do for a while: what an opened or reshaped
// note still does after its first frame (later layout passes, paints, measuring). Gives the
// longest turn and all turns together, in milliseconds.
std::pair<double, double> settle()
{
    double longest = 0;
    double all = 0;
    QElapsedTimer turn;
    for (int quiet = 0; quiet < 20;) {
        turn.start();
        QCoreApplication::processEvents();
        const double ms = turn.nsecsElapsed() / 1e6;
        longest = std::max(longest, ms);
        all += ms;
        quiet = ms < 0.2 ? quiet + 1 : 0;
    }
    return {longest, all};
}

void noteLines(benchmark::State& state)
{
    NoteScene scene(0);
    scene.document.contentText = noteOfLines(int(state.range(0)));
    const bool reshape = state.range(1) != 0;
    QImage frame(QSize(680, 560), QImage::Format_ARGB32_Premultiplied);
    double longest = 0;
    double later = 0;
    for (auto _ : state) {
        state.PauseTiming();
        VaultDocumentDetailView* view = nullptr;
        if (reshape) {
            view = scene.open();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            view->render(&frame);
            settle();
        }
        state.ResumeTiming();
        if (reshape)
            view->resize(view->width() == 680 ? 520 : 680, 560);
        else
            view = scene.open();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        view->render(&frame);
        state.PauseTiming();
        const auto [turn, all] = settle();
        longest += turn;
        later += all;
        delete view;
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
    }
    state.counters["longestLaterTurn_ms"] = longest / double(state.iterations());
    state.counters["laterTurns_ms"] = later / double(state.iterations());
}
BENCHMARK(noteLines)
    ->Name("NoteLines")
    ->ArgNames({"lines", "reshape"})
    ->ArgsProduct({{1, 200, 1000, 3000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

QByteArray pdfOfPages(int pages)
{
    static QHash<int, QByteArray> made;
    if (made.contains(pages))
        return made.value(pages);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        for (int page = 1; page <= pages; ++page) {
            if (page > 1)
                writer.newPage();
            painter.drawRect(100, 100, 200, 50);
        }
    }
    made.insert(pages, bytes);
    return bytes;
}

void pdfLoadHere(benchmark::State& state)
{
    const QByteArray bytes = pdfOfPages(int(state.range(0)));
    for (auto _ : state) {
        QPdfView view;
        view.resize(600, 800);
        view.setPageMode(QPdfView::PageMode::MultiPage);
        view.setZoomMode(QPdfView::ZoomMode::FitToWidth);
        QPdfDocument document;
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        document.load(&buffer);
        view.setDocument(&document);
        QCoreApplication::processEvents();
        view.setDocument(nullptr);
    }
}
BENCHMARK(pdfLoadHere)
    ->Name("Pdf/LoadHere")
    ->ArgNames({"pages"})
    ->Arg(500)
    ->Arg(20000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void pdfPreview(benchmark::State& state)
{
    const QByteArray bytes = pdfOfPages(int(state.range(0)));
    for (auto _ : state) {
        // Only the GUI thread's share is timed: the wait for the worker is not.
        state.PauseTiming();
        DocumentPreview preview;
        QEventLoop loop;
        [](QByteArray pdf, DocumentPreview& out, QEventLoop& loop) -> QCoro::Task<void> {
            out = co_await DocumentPreviewLoader::openPdf(pdf, PluginModule::pdf());
            loop.quit();
        }(bytes, preview, loop);
        loop.exec();
        state.ResumeTiming();
        // The preview's own view, from the engine module.
        PdfView* view = PluginModule::pdf().get<PdfEngine>()->createView(nullptr);
        view->widget()->resize(600, 800);
        view->setDocument(preview.document.get());
        QCoreApplication::processEvents();
        view->setDocument(nullptr);
        delete view->widget();
    }
}
BENCHMARK(pdfPreview)
    ->Name("Pdf/Preview")
    ->ArgNames({"pages"})
    ->Arg(500)
    ->Arg(20000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Fonts::registerBundledFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
