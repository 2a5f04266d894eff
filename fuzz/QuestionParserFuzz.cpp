// Question text from replies and documents: no crash, never an empty list, consecutive ids, and
// every element survives a JSON round trip (so it can be stored with a document or a message).
#include "FuzzCheck.h"
#include "model/InteractiveResponse.h"
#include "model/QuestionParser.h"

#include <QJsonDocument>

using namespace zered;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    parseTaggedQuestion(text, QStringLiteral("t"));
    inferYesNoQuestion(text, QStringLiteral("y"));
    if (const auto options = extractInlineOptions(text))
        FUZZ_CHECK(options->size() >= 2);
    if (const auto options = splitOptionList(text))
        FUZZ_CHECK(options->size() >= 2);

    const auto elements = parseBulletQuestions(text);
    if (!elements)
        return 0;
    FUZZ_CHECK(!elements->isEmpty());
    InteractiveResponse answers = InteractiveResponse::withEmptyMaps();
    for (qsizetype i = 0; i < elements->size(); ++i) {
        const InteractiveElement& e = elements->at(i);
        FUZZ_CHECK(e.id == QStringLiteral("q%1").arg(i));
        const QByteArray stored = QJsonDocument(e.toJson()).toJson(QJsonDocument::Compact);
        const auto back = InteractiveElement::fromJson(QJsonDocument::fromJson(stored).object());
        FUZZ_CHECK(back && *back == e);
        (*answers.toggleValues)[e.id] = true;
        (*answers.sliderValues)[e.id] = e.max.value_or(0);
        (*answers.multiChoiceValues)[e.id] = e.options.value_or(QStringList{});
    }
    answers.formattedText(*elements);
    return 0;
}
