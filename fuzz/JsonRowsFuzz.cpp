// A backend answer read as rows from its own bytes (JsonRows): no crash, nothing accepted that
// Qt's reader refuses, and every value of an accepted answer what Qt's reader makes of it.
#include "FuzzCheck.h"
#include "model/Error.h"
#include "platform/supabase/JsonRows.h"

#include <QJsonDocument>

using namespace zered;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<JsonRows> rows;
    try {
        rows = JsonRows::parse(body);
    } catch (const Error&) {
        return 0;
    }
    // Qt's reader drops a byte order mark that begins a string (a key or a text), which the
    // rows keep as the answer holds it: such answers are not compared.
    if (body.contains("\"\xEF\xBB\xBF"))
        return 0;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError && doc.isArray());
    const QJsonArray expected = doc.array();
    FUZZ_CHECK(rows->size() == expected.size());
    FUZZ_CHECK(rows->toJsonArray() == expected);
    for (qsizetype i = 0; i < rows->size(); ++i) {
        FUZZ_CHECK(expected.at(i).isObject());
        const QJsonObject object = expected.at(i).toObject();
        const JsonRow row = rows->row(i);
        FUZZ_CHECK(row.toObject() == object);
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QByteArray key = it.key().toLatin1();
            // A key outside Latin-1 cannot be asked for.
            if (QString::fromLatin1(key) != it.key())
                continue;
            const JsonField field = row.value(QLatin1StringView(key));
            FUZZ_CHECK(field.toJsonValue() == it.value());
            FUZZ_CHECK(field.toString() == it.value().toString());
            FUZZ_CHECK(field.toUtf8() == it.value().toString().toUtf8());
        }
    }
    return 0;
}
