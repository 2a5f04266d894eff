#pragma once

#include "model/ConversationRecord.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace zered {

// The conversations kept on this machine: one pretty-printed JSON file per conversation, named by
// its upper-case id, under ~/.local/share/RudivUD/conversations. The files carry no user, so each
// signed-in user's files live in a folder of their own named by the user's upper-case id; the
// conversations folder itself holds those made while signed out. Nothing here reports a failure:
// an unreadable file is skipped and a failed write leaves the earlier file whole.
class ConversationStore
{
public:
    // Creates the folder (with its parents) once; a failure shows later as empty lists and
    // writes that do nothing.
    explicit ConversationStore(QString directory);
    static ConversationStore& shared();

    static QString defaultDirectory();
    const QString& directory() const { return directory_; }
    // Where the files of this user (or of nobody) are.
    QString folderFor(const std::optional<QUuid>& userId) const;

    // Every readable conversation of the folder, newest `lastUpdated` first; records that tie
    // keep the order the folder lists them in.
    QList<ConversationRecord> loadAll(const std::optional<QUuid>& userId = std::nullopt) const;
    // Writes the record's file at once, replacing an earlier one of the same id.
    void save(const ConversationRecord& record,
              const std::optional<QUuid>& userId = std::nullopt) const;

private:
    QString directory_;
};

} // namespace zered
