// Realtime frames from any socket holding the anonymous key, one per line: every answer is a
// Phoenix message, and no socket ever holds more channels or listeners than the caps allow.
#include "FuzzCheck.h"
#include "Realtime.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

using namespace zered::localbackend;

namespace {
Context& context()
{
    static Context c;
    if (c.jwtSecret.isEmpty()) {
        c.jwtSecret = "fuzzing-secret-fuzzing-secret-fuzzing-secret";
        Table requests;
        requests.name = QStringLiteral("permission_requests");
        for (const char* name : {"id", "user_id", "key_name", "status"})
            requests.columns.append(
                Column{QString::fromLatin1(name), QStringLiteral("text"), false});
        Table conversations = requests;
        conversations.name = QStringLiteral("conversations");
        c.catalog.setTables({requests, conversations});
    }
    return c;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Realtime realtime(context(), [](std::function<void()>) {});
    Realtime::Subscriptions subscriptions;
    subscriptions.keyCaller = Caller{QStringLiteral("anon"), QJsonObject{{"role", "anon"}}};
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& line : input.split('\n')) {
        for (const QString& out : realtime.receive(subscriptions, QString::fromUtf8(line))) {
            const QJsonObject message = QJsonDocument::fromJson(out.toUtf8()).object();
            FUZZ_CHECK(message.contains("topic") && message.contains("event"));
        }
        FUZZ_CHECK(subscriptions.channels.size() <= size_t(Realtime::kMaxChannels));
        for (const auto& [topic, channel] : subscriptions.channels)
            FUZZ_CHECK(channel.bindings.size() <= Realtime::kMaxBindings);
    }
    return 0;
}
