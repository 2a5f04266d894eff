#include "conversation/ConversationStore.h"

#include "model/Uuids.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

namespace zered {

ConversationStore::ConversationStore(QString directory)
    : directory_(std::move(directory))
{
    QDir().mkpath(directory_);
}

ConversationStore& ConversationStore::shared()
{
    static ConversationStore instance(defaultDirectory());
    return instance;
}

QString ConversationStore::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/RudivUD/conversations");
}

QString ConversationStore::folderFor(const std::optional<QUuid>& userId) const
{
    if (!userId)
        return directory_;
    return directory_ + QLatin1Char('/') + Uuids::upper(*userId);
}

QList<ConversationRecord> ConversationStore::loadAll(const std::optional<QUuid>& userId) const
{
    const QDir folder(folderFor(userId));
    if (!folder.exists())
        return {};
    const QFileInfoList entries = folder.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    QList<ConversationRecord> records;
    for (const QFileInfo& entry : entries) {
        // Exactly ".json": "A.JSON" and "a.json.bak" are not conversations.
        if (entry.suffix() != QLatin1String("json"))
            continue;
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            continue;
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            continue;
        if (auto record = ConversationRecord::fromJson(document.object()))
            records.append(std::move(*record));
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const ConversationRecord& a, const ConversationRecord& b) {
                         return a.lastUpdated > b.lastUpdated;
                     });
    return records;
}

void ConversationStore::save(const ConversationRecord& record,
                             const std::optional<QUuid>& userId) const
{
    const QString folder = folderFor(userId);
    // A user's folder is made on their first save, but only inside an existing conversations
    // folder: one removed while the program runs is not brought back.
    if (userId && !QFileInfo(folder).isDir() && !QDir(directory_).mkdir(Uuids::upper(*userId)))
        return;
    const QByteArray bytes = QJsonDocument(record.toJson()).toJson(QJsonDocument::Indented);
    QSaveFile file(folder + QLatin1Char('/') + Uuids::upper(record.id) + QStringLiteral(".json"));
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

} // namespace zered
