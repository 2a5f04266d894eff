#pragma once

#include "platform/supabase/SupabaseHttp.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QString>

namespace zered {

class SupabaseClient;

// Edge functions (/functions/v1/<name>): a JSON POST with the client's headers (apikey, bearer)
// plus the caller's, which win on a clash.
class FunctionsClient
{
public:
    explicit FunctionsClient(SupabaseClient& client)
        : client_(client)
    {}

    // The reply body; a status of 400 or more throws Error(Http).
    QCoro::Task<QByteArray>
    invoke(QString name, QJsonValue body = {}, HttpHeaders headers = {},
           std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

private:
    SupabaseClient& client_;
};

} // namespace zered
