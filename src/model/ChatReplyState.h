#pragma once

#include "model/StreamingParserService.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <optional>

namespace zered {

// What the prompt workflow's streamed reply to the chat engine says, gathered while its body
// arrives: lines are joined (trimmed, without separators) into a pending text from which each
// complete JSON object is taken and applied at once; what is left when the body ends fills in
// what is still missing. One per reply; no network, no view model.
class ChatReplyState
{
public:
    // What the view model must change after a line: the progress phase cleared (an ending
    // status or a reply text), and the newest clarity score (0..1).
    struct Effects
    {
        bool clearsPhase = false;
        std::optional<double> clarityScore;

        Effects& operator+=(const Effects& later);
    };

    // One line of the body, without its line break.
    Effects addLine(QStringView line);
    // Applies one JSON object of the reply.
    Effects handleStreamLine(const QJsonObject& object);
    // Once the body has ended: a JSON list left in the pending text lends its first object's
    // values to whatever is still missing; anything else left is dropped.
    void finish();

    const std::optional<QString>& replyText() const { return replyText_; }
    const std::optional<QString>& renderType() const { return renderType_; }
    const std::optional<QString>& renderData() const { return renderData_; }
    const QList<QUuid>& usedDocuments() const { return usedDocuments_; }
    QStringView pendingText() const { return pending_.text(); }

    // The number in the first "<clarity_score>…</clarity_score>" of the text ("85%" and blanks
    // inside the tags allowed), divided by 100; nothing when there is no tag or no number in it.
    static std::optional<double> clarityFromTag(const QString& text);

private:
    void applyRender(const QJsonObject& object);
    void applyUsedDocuments(const QJsonValue& value);

    PendingJsonText pending_;
    std::optional<QString> replyText_;
    std::optional<QString> renderType_;
    std::optional<QString> renderData_;
    QList<QUuid> usedDocuments_;
};

} // namespace zered
