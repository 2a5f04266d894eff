// A table request's query string and body, as any caller with the anonymous key may send them:
// planning either refuses it or builds a statement in which every value travels as a parameter.
//   input: one byte of method and header flags, the query string, a line feed, the body
#include "FuzzCheck.h"
#include "Rest.h"

#include <QRegularExpression>
#include <cstddef>
#include <cstdint>

using namespace zered::localbackend;

namespace {
Table documents()
{
    Table t;
    t.name = QStringLiteral("vault_documents");
    for (const char* name : {"id", "user_id", "title", "content_text", "tags", "word_count",
                             "folder_id", "created_at", "interactive_elements"})
        t.columns.append(
            Column{QString::fromLatin1(name), QStringLiteral("text"), qstrcmp(name, "id") == 0});
    return t;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const Table table = documents();
    static const char* methods[] = {"GET", "HEAD", "POST", "PATCH", "DELETE", "PUT"};
    const uint8_t flags = data[0];
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype split = input.indexOf('\n');
    Request request;
    request.method = methods[flags % 6];
    request.rawQuery = split < 0 ? input : input.left(split);
    request.body = split < 0 ? QByteArray() : input.mid(split + 1);
    if (flags & 0x08)
        request.headers.append(qMakePair(
            QByteArray("Prefer"), QByteArray("return=representation,resolution=merge-duplicates")));
    if (flags & 0x10)
        request.headers.append(
            qMakePair(QByteArray("Prefer"), QByteArray("resolution=ignore-duplicates")));
    if (flags & 0x20)
        request.headers.append(
            qMakePair(QByteArray("Accept"), QByteArray("application/vnd.pgrst.object+json")));

    const auto planned = Rest::plan(request, table);
    if (const auto* refused = std::get_if<Reply>(&planned)) {
        FUZZ_CHECK(refused->status >= 200 && refused->status < 500);
        return 0;
    }
    const Statement& statement = std::get<Statement>(planned);
    FUZZ_CHECK(!statement.sql.isEmpty());
    // Every placeholder names a parameter that exists.
    static const QRegularExpression placeholder(QStringLiteral("\\$(\\d+)"));
    auto it = placeholder.globalMatch(QString::fromUtf8(statement.sql));
    while (it.hasNext()) {
        const int n = it.next().captured(1).toInt();
        FUZZ_CHECK(n >= 1 && n <= statement.params.size());
    }
    return 0;
}
