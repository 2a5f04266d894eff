#pragma once

#include "backend/VaultService.h"
#include "promptbar/DesktopViewModelServices.h"

#include <QCoro/QCoroTimer>
#include <QList>
#include <chrono>

namespace zered::testsupport {

// The prompt bar's user look-up, always answering the same user (tests linking the bar only).
class FixedBarUser final : public BarUserSource
{
public:
    explicit FixedBarUser(QUuid id)
        : id_(id)
    {}
    QCoro::Task<std::optional<QUuid>> currentUserId() override { co_return id_; }
    std::optional<QUuid> signedInUserNow() const override { return id_; }

private:
    QUuid id_;
};

// The prompt bar's user look-up for a user who changes at will (a sign-out, another sign-in):
// each look-up answers who was signed in when it was asked, after its delay.
class SwitchableBarUser final : public BarUserSource
{
public:
    std::optional<QUuid> id;
    int lookups = 0;
    QList<std::chrono::milliseconds> delays; // per look-up, in order; 1 ms when none is left

    QCoro::Task<std::optional<QUuid>> currentUserId() override
    {
        ++lookups;
        const std::optional<QUuid> answer = id;
        const std::chrono::milliseconds delay =
            delays.isEmpty() ? std::chrono::milliseconds(1) : delays.takeFirst();
        co_await QCoro::sleepFor(delay);
        co_return answer;
    }
    std::optional<QUuid> signedInUserNow() const override { return id; }
    void change(std::optional<QUuid> next)
    {
        id = next;
        Q_EMIT userChanged();
    }
};

// The bar's Vault reads through a given service, as the app wires them to the shared one.
class ServiceBarVault final : public BarVaultSource
{
public:
    explicit ServiceBarVault(VaultService& vault)
        : vault_(vault)
    {}
    QCoro::Task<QList<VaultDocument>> fetchDocuments(QUuid userId) override
    {
        co_return co_await vault_.fetchDocuments(userId);
    }

private:
    VaultService& vault_;
};

} // namespace zered::testsupport
