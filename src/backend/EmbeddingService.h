#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

namespace zered {

class SupabaseClient;

// Embedding of a message's text by the backend's "generate-embedding" edge function. Never
// fails towards its caller: every problem gives no embedding, and nothing is logged.
class EmbeddingService
{
public:
    struct EmbeddingResponse
    {
        QList<float> embedding;
        // Strict: "embedding" must be an array of numbers that fit a 32-bit float.
        static std::optional<EmbeddingResponse> fromJson(const QByteArray& body);
    };

    // Uses the shared backend client at each call.
    static QCoro::Task<std::optional<QList<float>>> generateEmbedding(QString text);
    static QCoro::Task<std::optional<QList<float>>> generateEmbedding(QString text,
                                                                      SupabaseClient& client);
};

} // namespace zered
