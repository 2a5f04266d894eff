#pragma once

#include "platform/supabase/SupabaseClient.h"

#include <QString>
#include <QUrl>
#include <QUuid>
#include <memory>

namespace zered::testsupport {

// A backend client at `url` that finds the user's session in its store, as after a restart.
// The session expires in an hour, so nothing is refreshed during a test.
std::unique_ptr<SupabaseClient>
signedInClient(const QUrl& url, const QString& anonKey, const QUuid& userId,
               const QString& accessToken, const QString& refreshToken,
               const QString& email = QStringLiteral("ada@example.com"));

} // namespace zered::testsupport
