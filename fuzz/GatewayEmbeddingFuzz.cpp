// The stand-ins of the embedding and document-analysis functions take any text: the embedding
// always has its dimensions and unit length (or is all zero), the analysis always ends.
#include "Functions.h"
#include "FuzzCheck.h"

#include <QJsonArray>
#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace zered::localbackend;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QJsonArray vector = Functions::embedding(text);
    FUZZ_CHECK(vector.size() == Functions::kEmbeddingDimensions);
    double norm = 0;
    for (const QJsonValue& x : vector) {
        FUZZ_CHECK(x.isDouble() && std::isfinite(x.toDouble()) && std::abs(x.toDouble()) <= 1.0);
        norm += x.toDouble() * x.toDouble();
    }
    FUZZ_CHECK(norm == 0 || std::abs(norm - 1.0) < 1e-3);
    Functions::analyze(text);
    return 0;
}
