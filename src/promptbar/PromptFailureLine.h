#pragma once

#include "promptbar/FloatingRootParts.h"
#include "promptbar/PromptFailure.h"

#include <optional>

namespace zered {

class ElidedLabel;

// One line over the bar when a request made no prompt: that none was made and why, the
// workflow's own words when it gave them. It follows the language setting, stays still (no
// timer, nothing animated) and is announced by a screen reader when it appears.
class PromptFailureLine : public GlassCapsule
{
    Q_OBJECT
public:
    explicit PromptFailureLine(QWidget* parent = nullptr);

    void setFailure(const PromptFailure& failure);
    // The whole line, as a screen reader reads it (the label may shorten it to fit).
    QString text() const;

    static QString textFor(const PromptFailure& failure, bool french);

private:
    void refreshText();

    std::optional<PromptFailure> failure_;
    ElidedLabel* label_;
};

} // namespace zered
