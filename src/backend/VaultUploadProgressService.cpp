#include "backend/VaultUploadProgressService.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zered {

VaultUploadProgressService::VaultUploadProgressService(QObject* parent)
    : QObject(parent)
{
    autoDismiss_.setSingleShot(true);
    autoDismiss_.setTimerType(Qt::PreciseTimer);
    connect(&autoDismiss_, &QTimer::timeout, this, [this] { setVisible(false); });
}

VaultUploadProgressService& VaultUploadProgressService::shared()
{
    static auto* instance = new VaultUploadProgressService();
    return *instance;
}

void VaultUploadProgressService::begin(const QString& documentTitle)
{
    autoDismiss_.stop();
    if (documentTitle_ != documentTitle) {
        documentTitle_ = documentTitle;
        Q_EMIT documentTitleChanged(documentTitle_);
    }
    setStep(VaultUploadStep::uploading());
    setVisible(true);
}

void VaultUploadProgressService::setStep(const VaultUploadStep& step)
{
    if (step_ == step)
        return;
    step_ = step;
    Q_EMIT stepChanged(step_);
}

void VaultUploadProgressService::scheduleAutoDismiss(double seconds)
{
    autoDismiss_.stop();
    // The callers pass 4 and 5; anything not finite or negative hides at once rather than never.
    const double clamped = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
    autoDismiss_.start(int(std::min(clamped * 1000.0, double(std::numeric_limits<int>::max()))));
}

void VaultUploadProgressService::forgetUser()
{
    ++userGeneration_;
    autoDismiss_.stop();
    setVisible(false);
    setStep(VaultUploadStep::uploading());
    if (!documentTitle_.isEmpty()) {
        documentTitle_.clear();
        Q_EMIT documentTitleChanged(documentTitle_);
    }
}

void VaultUploadProgressService::setVisible(bool visible)
{
    if (isVisible_ == visible)
        return;
    isVisible_ = visible;
    Q_EMIT isVisibleChanged(isVisible_);
}

} // namespace zered
