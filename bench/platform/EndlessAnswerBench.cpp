// An answer that never ends, against the request helper: a loopback server (on a thread of its
// own) floods one read with a chunked body as fast as it is taken, while eight short reads go to
// the same host. Per run: how long until the flood is cut at the answer cap (the helper's own
// 64 MiB), what the server got to send by then, the resident memory grown meanwhile at its peak
// (sampled every 5 ms), and how long the short reads took. Then the same for the streaming form.
//
//   build/bench/platform/EndlessAnswerBench [runs]      (default 3)
//
// Without a bound on what Qt reads ahead, the flood is never cut and memory grows for as long as
// the server sends; the server here stops after 2 GiB.
#include "../../tests/support/EndlessServer.h"
#include "../../tests/support/RecordingBackend.h"
#include "../app/StartProbe.h"

#include "platform/net/HttpClient.h"
#include "platform/net/StreamingReply.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

using namespace zered;

namespace {

struct Run
{
    qint64 cutMs = 0;
    QString outcome;
    qint64 sentMb = 0;
    long peakGrowthMb = 0;
    qint64 othersMs = 0;
};

QCoro::Task<QString> readStream(StreamingReply& reply)
{
    const int status = co_await reply.head();
    if (status > 0) {
        while (const auto line = co_await reply.nextLine()) {
        }
    }
    co_return reply.failed() ? reply.reason() : QStringLiteral("ended");
}

Run once(bool streaming)
{
    testsupport::EndlessServer server(qint64(2) * 1024 * 1024 * 1024);
    HttpClient client;
    const long before = startprobe::residentKb();
    long peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&] { peak = std::max(peak, startprobe::residentKb()); });
    sampler.start(5);

    HttpRequest request;
    request.url = server.url(QStringLiteral("/endless"));
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<StreamingReply> stream;
    std::optional<QCoro::Task<HttpOutcome>> whole;
    std::optional<QCoro::Task<QString>> streamed;
    if (streaming) {
        stream = client.stream(request);
        streamed.emplace(readStream(*stream));
    } else {
        whole.emplace(client.send(request));
    }

    std::vector<QCoro::Task<HttpOutcome>> others;
    for (int i = 0; i < 8; ++i) {
        HttpRequest other;
        other.url = server.url(QStringLiteral("/rows-%1").arg(i));
        others.push_back(client.send(other));
    }
    Run run;
    for (auto& other : others)
        testsupport::awaitTask(std::move(other), 180000);
    run.othersMs = clock.elapsed();
    run.outcome = streaming ? testsupport::awaitTask(std::move(*streamed), 180000)
                            : testsupport::awaitTask(std::move(*whole), 180000).reason;
    run.cutMs = clock.elapsed();
    run.sentMb = server.endlessBytesSent() / (1024 * 1024);
    peak = std::max(peak, startprobe::residentKb());
    run.peakGrowthMb = (peak - before) / 1024;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    std::printf("%-10s %8s %10s %12s %10s  %s\n", "form", "cut ms", "sent MiB", "peak +RSS MB",
                "others ms", "outcome");
    for (const bool streaming : {false, true}) {
        for (int i = 0; i < runs; ++i) {
            const Run run = once(streaming);
            std::printf("%-10s %8lld %10lld %12ld %10lld  %s\n", streaming ? "stream" : "send",
                        run.cutMs, run.sentMb, run.peakGrowthMb, run.othersMs,
                        qPrintable(run.outcome));
            std::fflush(stdout);
        }
    }
    return 0;
}
