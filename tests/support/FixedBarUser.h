#pragma once

#include "backend/VaultService.h"
#include "promptbar/DesktopViewModelServices.h"

namespace zered::testsupport {

// The prompt bar's user look-up, always answering the same user (tests linking the bar only).
class FixedBarUser final : public BarUserSource
{
public:
    explicit FixedBarUser(QUuid id)
        : id_(id)
    {}
    QCoro::Task<std::optional<QUuid>> currentUserId() override { co_return id_; }

private:
    QUuid id_;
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
