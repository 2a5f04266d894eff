#pragma once

#include "model/InteractiveElement.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

namespace zered::testsupport {

// A new user of a backend with a Vault worth looking at, made through the gateway as that user
// (the rows pass row security like the app's own): folders, documents of several categories with
// tags (none to six), texts from empty to 20 KB, a template, and prompt-history rows that use some
// of the documents. For integration tests, end-to-end runs and screenshots.
struct VaultSeed
{
    QString userId; // lower case, as the backend returns it
    QString email;
    QString password;
    QString accessToken;
    QString refreshToken;
    QList<QUuid> folderIds;   // "Work", "Personal", "Research", in that order
    QList<QUuid> documentIds; // newest created first, as the Vault lists them
    QUuid templateId;
    QUuid longTextId; // the 20 KB document

    // Signs a user up at `supabaseUrl` (with the anonymous key) and seeds the Vault; `tag` goes
    // into the e-mail address. Nothing when any request fails (the reason is printed).
    static std::optional<VaultSeed> create(const QUrl& supabaseUrl, const QString& anonKey,
                                           const QString& tag = QStringLiteral("vault"));
};

// A stored form of two questions: the toggle "notify" and the slider "budget" from `min` to `max`.
inline QList<InteractiveElement> questionForm(double min, double max)
{
    InteractiveElement notify;
    notify.id = QStringLiteral("notify");
    notify.type = InteractiveElementType::Toggle;
    notify.label = QStringLiteral("Remind everyone?");
    InteractiveElement budget;
    budget.id = QStringLiteral("budget");
    budget.type = InteractiveElementType::Slider;
    budget.label = QStringLiteral("Budget");
    budget.min = min;
    budget.max = max;
    return {notify, budget};
}

} // namespace zered::testsupport
