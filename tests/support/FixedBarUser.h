#pragma once

#include "promptbar/DesktopViewModelServices.h"

namespace zered::testsupport {

// The prompt bar's user look-up, always answering the same user (tests linking the bar only).
class FixedBarUser final : public BarUserSource
{
public:
    explicit FixedBarUser(QUuid id) : id_(id) {}
    QCoro::Task<std::optional<QUuid>> currentUserId() override { co_return id_; }

private:
    QUuid id_;
};

} // namespace zered::testsupport
