#pragma once

#include "Context.h"

namespace zered::localbackend {

// Stand-ins for the edge functions at /functions/v1: deterministic, so tests can rely on them.
class Functions
{
public:
    explicit Functions(Context& context)
        : context_(context)
    {}

    Reply handle(const Request& request, const QString& name);

    static constexpr int kEmbeddingDimensions = 384;
    static QJsonArray embedding(const QString& text);
    static QJsonObject analyze(const QString& pdfText);

private:
    Context& context_;
};

} // namespace zered::localbackend
