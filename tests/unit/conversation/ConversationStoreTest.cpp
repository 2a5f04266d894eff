#include "conversation/ConversationStore.h"
#include "support/RecordPrinters.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>

using namespace zered;

namespace {

const QUuid userA = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
const QUuid userB = QUuid::fromString(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"));

QString upper(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// A file body: a record titled `title`, updated at 10:00 plus `minutes`, with one message, then
// the patch applied (the value "<remove>" removes the key).
QByteArray recordFile(const QString& title, int minutes, const QJsonObject& patch = {},
                      const QJsonObject& messagePatch = {})
{
    QJsonObject message{{"id", "0c7e6a4e-1b2f-4a8e-9c3d-5e6f7a8b9c0d"},
                        {"text", "hi"},
                        {"sender", "user"},
                        {"timestamp", "2026-05-01T09:00:00Z"}};
    for (auto it = messagePatch.begin(); it != messagePatch.end(); ++it)
        message.insert(it.key(), it.value());
    QJsonObject record{
        {"id", upper(QUuid::createUuid())},
        {"title", title},
        {"lastUpdated",
         QStringLiteral("2026-05-01T10:%1:00Z").arg(minutes, 2, 10, QLatin1Char('0'))},
        {"messages", QJsonArray{message}}};
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (it.value() == QJsonValue("<remove>"))
            record.remove(it.key());
        else
            record.insert(it.key(), it.value());
    }
    return QJsonDocument(record).toJson();
}

ConversationRecord record(const QString& title, const QDateTime& lastUpdated,
                          QList<ChatMessage> messages = {})
{
    return ConversationRecord{QUuid::createUuid(), title, lastUpdated, std::move(messages),
                              std::nullopt};
}

QStringList titles(const QList<ConversationRecord>& records)
{
    QStringList out;
    for (const auto& r : records)
        out.append(r.title);
    return out;
}

using Files = QList<std::pair<QString, QByteArray>>;
const QByteArray directoryMarker = "<directory>";

} // namespace

Q_DECLARE_METATYPE(Files)

class ConversationStoreTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> root;
    QString folder() const { return root->filePath(QStringLiteral("RudivUD/conversations")); }

private Q_SLOTS:
    void init() { root = std::make_unique<QTemporaryDir>(); }

    void loadsWhatTheFolderHolds_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("expected"); // titles, in the order loaded

        QTest::newRow("empty folder") << Files{} << QStringList{};
        QTest::newRow("only other entries")
            << Files{{"notes.txt", "{}"}, {"README", recordFile("x", 1)}} << QStringList{};
        QTest::newRow("newest first") << Files{{"a.json", recordFile("old", 1)},
                                               {"b.json", recordFile("new", 9)},
                                               {"c.json", recordFile("mid", 5)}}
                                      << QStringList{"new", "mid", "old"};
        QTest::newRow("extension must be exactly json")
            << Files{{"A.JSON", recordFile("caps", 1)},
                     {"b.json.bak", recordFile("bak", 2)},
                     {"dir.json", directoryMarker},
                     {"c.json", recordFile("kept", 3)}}
            << QStringList{"kept"};
        QTest::newRow("hidden file loads")
            << Files{{".h.json", recordFile("hidden", 1)}} << QStringList{"hidden"};
        QTest::newRow("corrupt file among valid ones") << Files{{"a.json", recordFile("one", 1)},
                                                                {"b.json", "{\"id\": "},
                                                                {"c.json", "[]"},
                                                                {"d.json", recordFile("two", 2)}}
                                                       << QStringList{"two", "one"};
        QTest::newRow("unknown sender skips the file")
            << Files{{"a.json", recordFile("bad", 1, {}, {{"sender", "bot"}})},
                     {"b.json", recordFile("ok", 2)}}
            << QStringList{"ok"};
        QTest::newRow("unknown phase skips the file")
            << Files{{"a.json", recordFile("bad", 1, {{"thinkingPhase", "thinking"}})},
                     {"b.json", recordFile("ok", 2, {{"thinkingPhase", "llm"}})}}
            << QStringList{"ok"};
        QTest::newRow("unknown element type skips the file")
            << Files{{"a.json",
                      recordFile("bad", 1, {},
                                 {{"interactiveElements",
                                   QJsonArray{QJsonObject{
                                       {"id", "q0"}, {"type", "date"}, {"label", "L"}}}}})}}
            << QStringList{};
        QTest::newRow("null phase and unknown keys are fine")
            << Files{{"a.json",
                      recordFile("ok", 1, {{"thinkingPhase", QJsonValue()}, {"pinned", true}})}}
            << QStringList{"ok"};
        QTest::newRow("messages are required")
            << Files{{"a.json", recordFile("none", 1, {{"messages", "<remove>"}})},
                     {"b.json", recordFile("null", 2, {{"messages", QJsonValue()}})},
                     {"c.json", recordFile("empty", 3, {{"messages", QJsonArray{}}})}}
            << QStringList{"empty"};
        QTest::newRow("title of wrong type")
            << Files{{"a.json", recordFile("x", 1, {{"title", 7}})}} << QStringList{};
        QTest::newRow("lower-case id")
            << Files{{"a.json",
                      recordFile("lower", 1, {{"id", "0f8fad5b-d9cb-469f-a165-70867728950e"}})}}
            << QStringList{"lower"};
    }

    void loadsWhatTheFolderHolds()
    {
        QFETCH(Files, files);
        QFETCH(QStringList, expected);
        ConversationStore store(folder());
        for (const auto& [name, content] : files) {
            if (content == directoryMarker) {
                QVERIFY(QDir(folder()).mkdir(name));
                continue;
            }
            QFile file(folder() + '/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QCOMPARE(titles(store.loadAll()), expected);
    }

    void missingOrRemovedFolder()
    {
        ConversationStore store(folder());
        QVERIFY(QDir(folder()).exists());
        QVERIFY(QDir(folder()).removeRecursively());
        QVERIFY(store.loadAll().isEmpty());
        // Not made again by a write, for nobody or for a user.
        store.save(record("lost", QDateTime::currentDateTimeUtc()));
        store.save(record("lost", QDateTime::currentDateTimeUtc()), userA);
        QVERIFY(!QDir(folder()).exists());
        QVERIFY(store.loadAll(userA).isEmpty());
    }

    void writesTheFileForm()
    {
        ConversationStore store(folder());
        ChatMessage plain;
        plain.id = QUuid::createUuid();
        plain.text = "hello";
        plain.timestamp = QDateTime(QDate(2026, 5, 1), QTime(9, 59, 59, 250), Qt::UTC);
        ChatMessage rich = plain;
        rich.id = QUuid::createUuid();
        rich.sender = MessageSender::Assistant;
        rich.mentionedDocumentIds = QList<QUuid>{userB};
        rich.isInteractionSubmitted = false;
        ConversationRecord r = record(
            "Plan", QDateTime(QDate(2026, 5, 1), QTime(10, 0, 0, 900), Qt::UTC), {plain, rich});
        store.save(r);

        QFile file(folder() + '/' + upper(r.id) + ".json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.contains("\n    \"")); // pretty-printed
        const QJsonObject json = QJsonDocument::fromJson(bytes).object();
        QCOMPARE(json.value("id").toString(), upper(r.id));
        QCOMPARE(json.value("lastUpdated").toString(), "2026-05-01T10:00:00Z");
        QVERIFY(!json.contains("thinkingPhase"));
        const QJsonArray messages = json.value("messages").toArray();
        QVERIFY(!messages[0].toObject().contains("mentionedDocumentIds"));
        QVERIFY(!messages[0].toObject().contains("isInteractionSubmitted"));
        QCOMPARE(messages[1].toObject().value("mentionedDocumentIds").toArray(),
                 QJsonArray{upper(userB)});
        QCOMPARE(messages[1].toObject().value("isInteractionSubmitted"), QJsonValue(false));

        // Read back truncated to the second, everything else as written.
        const auto loaded = store.loadAll();
        QCOMPARE(loaded.size(), 1);
        ConversationRecord expected = r;
        expected.lastUpdated = QDateTime(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
        expected.messages[0].timestamp = expected.messages[1].timestamp =
            QDateTime(QDate(2026, 5, 1), QTime(9, 59, 59), Qt::UTC);
        QCOMPARE(loaded[0], expected);

        // A second save of the same id replaces the file.
        r.title = "Renamed";
        r.messages.clear();
        store.save(r);
        QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 1);
        QCOMPARE(titles(store.loadAll()), QStringList{"Renamed"});
    }

    void tiesKeepListingOrder()
    {
        ConversationStore store(folder());
        const QDateTime second(QDate(2026, 5, 1), QTime(10, 0, 0), Qt::UTC);
        for (int i = 0; i < 4; ++i)
            store.save(record(QStringLiteral("r%1").arg(i), second.addMSecs(i * 200)));
        QStringList listed;
        for (const QFileInfo& info : QDir(folder()).entryInfoList(QDir::Files, QDir::Unsorted))
            listed.append(QJsonDocument::fromJson([&] {
                              QFile f(info.filePath());
                              f.open(QIODevice::ReadOnly);
                              return f.readAll();
                          }())
                              .object()
                              .value("title")
                              .toString());
        QCOMPARE(titles(store.loadAll()), listed);
    }

    void fileNameIsNotTheId()
    {
        ConversationStore store(folder());
        const QByteArray body = recordFile("moved", 1, {{"id", upper(userB)}});
        QFile file(folder() + '/' + upper(userA) + ".json");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(body);
        file.close();
        auto loaded = store.loadAll();
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded[0].id, userB);
        store.save(loaded[0]);
        QCOMPARE(store.loadAll().size(), 2);
        QVERIFY(QFile::exists(folder() + '/' + upper(userB) + ".json"));
    }

    void eachUserHasTheirOwnFolder()
    {
        ConversationStore store(folder());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        store.save(record("signed out", now));
        store.save(record("A one", now), userA);
        store.save(record("A two", now.addSecs(-60)), userA);
        store.save(record("B one", now), userB);

        QCOMPARE(store.folderFor(userA), folder() + '/' + upper(userA));
        QCOMPARE(QDir(store.folderFor(userA)).entryList(QDir::Files).size(), 2);
        QCOMPARE(titles(store.loadAll(userA)), (QStringList{"A one", "A two"}));
        QCOMPARE(titles(store.loadAll(userB)), QStringList{"B one"});
        QCOMPARE(titles(store.loadAll()), QStringList{"signed out"});
        QVERIFY(store.loadAll(QUuid::createUuid()).isEmpty());
    }

    // Only regular files are read: a pipe or a link to an endless device named like a
    // conversation would hold the read (and the window) for as long as the program runs.
    void readsRegularFilesOnly()
    {
        ConversationStore store(folder());
        store.save(record("kept", QDateTime::currentDateTimeUtc()));
        QCOMPARE(::mkfifo(QFile::encodeName(folder() + "/pipe.json").constData(), 0600), 0);
        QVERIFY(QFile::link("/dev/zero", folder() + "/zero.json"));
        QVERIFY(QFile::link(folder() + "/pipe.json", folder() + "/to-pipe.json"));
        QCOMPARE(titles(store.loadAll()), QStringList{"kept"});
    }

    // Nobody else on the computer reads a user's conversations.
    void filesAreTheOwnersAlone()
    {
        const auto mode = [](const QString& path) {
            struct stat status
            {
            };
            return ::stat(QFile::encodeName(path).constData(), &status) == 0
                       ? int(status.st_mode & 0777)
                       : -1;
        };
        ConversationStore store(folder());
        const ConversationRecord saved = record("mine", QDateTime::currentDateTimeUtc());
        store.save(saved, userA);
        store.save(saved, userA); // over an existing file too
        QCOMPARE(mode(folder()), 0700);
        QCOMPARE(mode(store.folderFor(userA)), 0700);
        QCOMPARE(mode(store.folderFor(userA) + '/' + upper(saved.id) + ".json"), 0600);
    }
};

QTEST_GUILESS_MAIN(ConversationStoreTest)
#include "ConversationStoreTest.moc"
