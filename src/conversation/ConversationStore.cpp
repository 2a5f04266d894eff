#include "conversation/ConversationStore.h"

#include "model/JsonDecoder.h"
#include "model/Uuids.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zered {

namespace {

// Far beyond any conversation a person keeps; a larger file is not read into memory.
constexpr qint64 kLargestFile = 64LL * 1024 * 1024;

// The bytes of a conversation file, or nothing when the entry is not a regular file of a sane
// size. A pipe, socket or device named "*.json" (or a link to one) would block the read, or
// never end it, for as long as the program runs: the open never waits, and the type and size are
// read from what was opened, not from the name.
std::optional<QByteArray> readRegularFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kLargestFile)
        return std::nullopt;
    const QByteArray bytes = file.read(kLargestFile + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kLargestFile)
        return std::nullopt;
    return bytes;
}

// Conversations are the user's own: nobody else on the computer reads the folders or the files.
constexpr QFileDevice::Permissions kOwnerFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

} // namespace

ConversationStore::ConversationStore(QString directory)
    : directory_(std::move(directory))
{
    QDir().mkpath(directory_);
    QFile::setPermissions(directory_, kOwnerFolder);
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
        const std::optional<QByteArray> bytes = readRegularFile(entry.filePath());
        if (!bytes)
            continue;
        const std::optional<QJsonObject> object = json::parseObject(*bytes);
        if (!object)
            continue;
        if (auto record = ConversationRecord::fromJson(*object))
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
    if (userId && !QFileInfo(folder).isDir()) {
        if (!QDir(directory_).mkdir(Uuids::upper(*userId)))
            return;
        QFile::setPermissions(folder, kOwnerFolder);
    }
    const QByteArray bytes = QJsonDocument(record.toJson()).toJson(QJsonDocument::Indented);
    QSaveFile file(folder + QLatin1Char('/') + Uuids::upper(record.id) + QStringLiteral(".json"));
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The temporary file gets the owner's rights alone before anything is written into it; the
    // commit renames it into place with them.
    ::fchmod(file.handle(), S_IRUSR | S_IWUSR);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

} // namespace zered
