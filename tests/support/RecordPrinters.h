#pragma once

// How QCOMPARE shows the records it compares: a failing compare prints both values, field by
// field, nested records and absent values included, instead of nothing. Include it in a test
// that compares any of these records: QTest finds the toString() overloads below by
// argument-dependent lookup, so they must be seen before the compare. (QTest's own fallback to
// QDebug cannot serve: whether a type streams to QDebug is settled once, by the first header
// that registers the type with Qt's meta-types, long before a test's own printers are seen.)

#include "backend/PromptHistoryItem.h"
#include "backend/VaultUploadProgressService.h"
#include "conversation/MarkdownText.h"
#include "design/StyledRun.h"
#include "model/ChatHistoryItem.h"
#include "model/ChatMessage.h"
#include "model/ConversationRecord.h"
#include "model/DocumentReference.h"
#include "model/InteractiveElement.h"
#include "model/InteractiveResponse.h"
#include "model/ListRead.h"
#include "model/PackedText.h"
#include "model/PermissionRequest.h"
#include "model/PromptSummary.h"
#include "model/SliderRange.h"
#include "model/VaultFolder.h"
#include "onboarding/ExtractedContext.h"
#include "onboarding/OnboardingVocabulary.h"
#include "promptbar/PromptFailure.h"

#include <QDebug>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace zered {

namespace testprint {

// Every printer is declared before the templates that call it.

inline void put(QDebug& d, const InteractiveElementType& value);
inline void put(QDebug& d, const MessageSender& value);
inline void put(QDebug& d, const PermissionStatus& value);
inline void put(QDebug& d, const ThinkingPhase& value);
inline void put(QDebug& d, const PackedText& value);
inline void put(QDebug& d, const SliderRange& value);
inline void put(QDebug& d, const ShortRead& value);
inline void put(QDebug& d, const DocumentReference& value);
inline void put(QDebug& d, const InteractiveElement& value);
inline void put(QDebug& d, const InteractiveResponse& value);
inline void put(QDebug& d, const ChatMessage& value);
inline void put(QDebug& d, const ConversationRecord& value);
inline void put(QDebug& d, const ChatHistoryItem& value);
inline void put(QDebug& d, const VaultFolder& value);
inline void put(QDebug& d, const PromptSummary& value);
inline void put(QDebug& d, const PermissionRequest& value);
inline void put(QDebug& d, const PromptHistoryItem& value);
inline void put(QDebug& d, const StyledRun& value);
inline void put(QDebug& d, const MarkdownBlock& value);
inline void put(QDebug& d, const PromptFailure& value);
inline void put(QDebug& d, const VaultUploadStep& value);
inline void put(QDebug& d, const ExtractedContext& value);
inline void put(QDebug& d, const PainPointOption& value);
template <typename T>
void put(QDebug& d, const std::optional<T>& value);
template <typename T>
void put(QDebug& d, const QList<T>& values);
template <typename K, typename V>
void put(QDebug& d, const QMap<K, V>& values);

// What QDebug writes for Qt's own types.
template <typename T>
void put(QDebug& d, const T& value)
{
    d << value;
}
template <typename T>
void put(QDebug& d, const std::optional<T>& value)
{
    if (value)
        put(d, *value);
    else
        d << "nullopt";
}
template <typename T>
void put(QDebug& d, const QList<T>& values)
{
    d << "QList(";
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            d << ", ";
        put(d, values[i]);
    }
    d << ')';
}
template <typename K, typename V>
void put(QDebug& d, const QMap<K, V>& values)
{
    d << "QMap(";
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it != values.cbegin())
            d << ", ";
        put(d, it.key());
        d << ": ";
        put(d, it.value());
    }
    d << ')';
}

// Name(field: value, ...), closed when it goes.
class Record
{
public:
    Record(QDebug& d, const char* name)
        : d_(d)
    {
        d_ << name << '(';
    }
    ~Record() { d_ << ')'; }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    template <typename T>
    Record& operator()(const char* field, const T& value)
    {
        d_ << (first_ ? "" : ", ") << field << ": ";
        put(d_, value);
        first_ = false;
        return *this;
    }

private:
    QDebug& d_;
    bool first_ = true;
};

template <typename T>
char* toChars(const T& value)
{
    QString text;
    {
        QDebug d(&text);
        d.nospace();
        put(d, value);
    }
    return qstrdup(text.toUtf8().constData());
}

// The model's enumerations, by their raw values.
inline void put(QDebug& d, const InteractiveElementType& value)
{
    d << value.toRaw();
}
inline void put(QDebug& d, const MessageSender& value)
{
    d << value.toRaw();
}
inline void put(QDebug& d, const PermissionStatus& value)
{
    d << value.toRaw();
}
inline void put(QDebug& d, const ThinkingPhase& value)
{
    d << value.toRaw();
}
inline void put(QDebug& d, const PackedText& value)
{
    d << value.toString();
}

inline void put(QDebug& d, const SliderRange& value)
{
    Record(d, "SliderRange")("lower", value.lower)("upper", value.upper)("step", value.step);
}
inline void put(QDebug& d, const ShortRead& value)
{
    Record(d, "ShortRead")("read", value.read)("expected", value.expected);
}
inline void put(QDebug& d, const DocumentReference& value)
{
    Record(d, "DocumentReference")("id", value.id)("title", value.title)("snippet", value.snippet)(
        "chunksUsed", value.chunksUsed);
}
inline void put(QDebug& d, const InteractiveElement& value)
{
    Record(d, "InteractiveElement")("id", value.id)("type", value.type)("label", value.label)(
        "options",
        value.options)("min", value.min)("max", value.max)("step", value.step)("unit", value.unit);
}
inline void put(QDebug& d, const InteractiveResponse& value)
{
    Record(d, "InteractiveResponse")("toggleValues", value.toggleValues)(
        "sliderValues", value.sliderValues)("singleChoiceValues", value.singleChoiceValues)(
        "multiChoiceValues", value.multiChoiceValues)("textValues", value.textValues);
}
inline void put(QDebug& d, const ChatMessage& value)
{
    Record(d, "ChatMessage")("id", value.id)("text", value.text)("sender", value.sender)(
        "timestamp", value.timestamp)("mentionedDocumentIds", value.mentionedDocumentIds)(
        "interactiveElements", value.interactiveElements)("interactiveResponses",
                                                          value.interactiveResponses)(
        "isInteractionSubmitted", value.isInteractionSubmitted)("renderType", value.renderType)(
        "renderData", value.renderData);
}
inline void put(QDebug& d, const ConversationRecord& value)
{
    Record(d, "ConversationRecord")("id", value.id)("title", value.title)(
        "lastUpdated", value.lastUpdated)("messages", value.messages)("thinkingPhase",
                                                                      value.thinkingPhase);
}
inline void put(QDebug& d, const ChatHistoryItem& value)
{
    Record(d, "ChatHistoryItem")("id", value.id)("title", value.title)("lastUpdated",
                                                                       value.lastUpdated);
}
inline void put(QDebug& d, const VaultFolder& value)
{
    Record(d, "VaultFolder")("id", value.id)("userId", value.userId)("name", value.name)(
        "parentId", value.parentId)("createdAt", value.createdAt);
}
inline void put(QDebug& d, const PromptSummary& value)
{
    Record(d, "PromptSummary")("response", value.response)("prompt", value.prompt)(
        "understood", value.understood)("included", value.included)(
        "assumptions", value.assumptions)("documentsUsed", value.documentsUsed);
}
inline void put(QDebug& d, const PermissionRequest& value)
{
    Record(d, "PermissionRequest")("id", value.id)("userId", value.userId)(
        "keyName", value.keyName)("reason", value.reason)("status", value.status)(
        "createdAt", value.createdAt)("resolvedAt", value.resolvedAt);
}
inline void put(QDebug& d, const PromptHistoryItem& value)
{
    Record(d, "PromptHistoryItem")("id", value.id)("originalIntent", value.originalIntent)(
        "generatedPrompt", value.generatedPrompt)("timestamp", value.timestamp)(
        "isSavedAsTemplate", value.isSavedAsTemplate)("usedTemplateTitle", value.usedTemplateTitle)(
        "documentsUsed", value.documentsUsed)("inputPrecision", value.inputPrecision)(
        "outputPrecision", value.outputPrecision);
}
inline void put(QDebug& d, const StyledRun& value)
{
    Record(d, "StyledRun")("text", value.text)("style", int(value.style));
}
inline void put(QDebug& d, const MarkdownBlock& value)
{
    Record(d, "MarkdownBlock")("kind", int(value.kind))("text", value.text)("level", value.level)(
        "checked", value.checked)("number", value.number)("line", value.line);
}
inline void put(QDebug& d, const PromptFailure& value)
{
    Record(d, "PromptFailure")("cause", int(value.cause))("said", value.said)("httpStatus",
                                                                              value.httpStatus);
}
inline void put(QDebug& d, const VaultUploadStep& value)
{
    Record(d, "VaultUploadStep")("kind", int(value.kind()))("message", value.message())(
        "reason", value.reason());
}
inline void put(QDebug& d, const ExtractedContext& value)
{
    Record(d, "ExtractedContext")("name", value.name)("sector", value.sector)("tone", value.tone)(
        "topics", value.topics)("constraints", value.constraints);
}
inline void put(QDebug& d, const PainPointOption& value)
{
    Record(d, "PainPointOption")("id", value.id)("icon", value.icon)("iconColor", value.iconColor)(
        "label", value.label)("sublabel", value.sublabel);
}

} // namespace testprint

// What QTest asks for when a compare fails.
inline char* toString(const SliderRange& value)
{
    return testprint::toChars(value);
}
inline char* toString(const ShortRead& value)
{
    return testprint::toChars(value);
}
inline char* toString(const DocumentReference& value)
{
    return testprint::toChars(value);
}
inline char* toString(const InteractiveElement& value)
{
    return testprint::toChars(value);
}
inline char* toString(const InteractiveResponse& value)
{
    return testprint::toChars(value);
}
inline char* toString(const ChatMessage& value)
{
    return testprint::toChars(value);
}
inline char* toString(const ConversationRecord& value)
{
    return testprint::toChars(value);
}
inline char* toString(const ChatHistoryItem& value)
{
    return testprint::toChars(value);
}
inline char* toString(const VaultFolder& value)
{
    return testprint::toChars(value);
}
inline char* toString(const PromptSummary& value)
{
    return testprint::toChars(value);
}
inline char* toString(const PermissionRequest& value)
{
    return testprint::toChars(value);
}
inline char* toString(const PromptHistoryItem& value)
{
    return testprint::toChars(value);
}
inline char* toString(const StyledRun& value)
{
    return testprint::toChars(value);
}
inline char* toString(const MarkdownBlock& value)
{
    return testprint::toChars(value);
}
inline char* toString(const PromptFailure& value)
{
    return testprint::toChars(value);
}
inline char* toString(const VaultUploadStep& value)
{
    return testprint::toChars(value);
}
inline char* toString(const ExtractedContext& value)
{
    return testprint::toChars(value);
}
inline char* toString(const PainPointOption& value)
{
    return testprint::toChars(value);
}
inline char* toString(const InteractiveElementType& value)
{
    return testprint::toChars(value);
}
inline char* toString(const MessageSender& value)
{
    return testprint::toChars(value);
}
inline char* toString(const PermissionStatus& value)
{
    return testprint::toChars(value);
}
inline char* toString(const ThinkingPhase& value)
{
    return testprint::toChars(value);
}
inline char* toString(const PackedText& value)
{
    return testprint::toChars(value);
}

} // namespace zered
