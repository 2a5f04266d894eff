#pragma once

#include "platform/supabase/SupabaseClient.h"

#include <QCoro/QCoroTask>
#include <QUuid>
#include <memory>
#include <optional>

namespace zered {

// Holds the process's one backend client and answers who is signed in now.
class SupabaseManager
{
public:
    // Takes the client it hands out; tests pass one aimed at a fake backend.
    explicit SupabaseManager(std::unique_ptr<SupabaseClient> client);

    // Made on first use from ZERED_SUPABASE_URL and ZERED_SUPABASE_ANON_KEY with the keyring
    // session store. A URL that is missing or not absolute stops the program here, before any
    // request is made: one log line naming the setting, a message box when there is a screen,
    // then exit status 78.
    static SupabaseManager& shared();

    SupabaseClient& client() { return *client_; }

    // The signed-in user's id, read afresh from the session each time; nothing when there is no
    // session, after one line "[SupabaseManager] Aucune session active : <description>".
    QCoro::Task<std::optional<QUuid>> currentUserId();

private:
    std::unique_ptr<SupabaseClient> client_;
};

} // namespace zered
