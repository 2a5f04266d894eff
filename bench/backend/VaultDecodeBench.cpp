// Decoding a whole Vault list as the client hands it over (already parsed JSON): 5,000
// documents with 20 KB of text each. Goal: under 100 ms.

#include "backend/VaultService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <benchmark/benchmark.h>

using namespace zered;

namespace {
QJsonArray makeRows(int count, int textBytes)
{
    const QString text = QString(textBytes, u'x');
    const QString user = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        rows.append(QJsonObject{
            {"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {"user_id", user},
            {"title", QStringLiteral("Document %1").arg(i)},
            {"content_text", text},
            {"file_url", QJsonValue()},
            {"mime_type", "text/plain"},
            {"file_size_kb", 20},
            {"category", "note"},
            {"tags", QJsonArray{"work", "q3"}},
            {"word_count", 3000},
            {"source", "manual_upload"},
            {"folder_id", QJsonValue()},
            {"interactive_elements",
             QJsonArray{QJsonObject{{"id", "q"}, {"type", "toggle"}, {"label", "Q"}}}},
            {"interactive_responses", QJsonObject{{"toggleValues", QJsonObject{{"q", true}}}}},
            {"created_at", "2026-04-01T10:00:00.123456+00:00"},
            {"updated_at", "2026-04-02T10:00:00+00:00"},
        });
    }
    return rows;
}

void BM_DecodeDocuments(benchmark::State& state)
{
    // Parsed from bytes, as the client hands it over: built-in-memory JSON stores its strings
    // differently and would time Qt's conversions rather than ours.
    const QByteArray body =
        QJsonDocument(makeRows(int(state.range(0)), 20 * 1024)).toJson(QJsonDocument::Compact);
    const QJsonValue reply = QJsonDocument::fromJson(body).array();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        auto docs = VaultService::decodeDocuments(reply, now);
        benchmark::DoNotOptimize(docs);
    }
}
// Several rounds: the first one pays for touching 200 MB of fresh heap.
BENCHMARK(BM_DecodeDocuments)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// For reference: parsing the reply body itself, which the client does before the service sees it.
void BM_ParseReplyBody(benchmark::State& state)
{
    const QByteArray body =
        QJsonDocument(makeRows(int(state.range(0)), 20 * 1024)).toJson(QJsonDocument::Compact);
    for (auto _ : state) {
        auto doc = QJsonDocument::fromJson(body);
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_ParseReplyBody)->Arg(5000)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
