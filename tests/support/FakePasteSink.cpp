#include "FakePasteSink.h"

namespace zered::testsupport {

void FakePasteSink::setText(const QString& text)
{
    clipboard = text;
    ++clipboardWrites;
}

bool FakePasteSink::modifiersHeld()
{
    ++modifierPolls;
    if (modifierPollsHeld > 0) {
        --modifierPollsHeld;
        return true;
    }
    return false;
}

bool FakePasteSink::sendPaste()
{
    if (!sendSucceeds)
        return false;
    pastes.append(clipboard);
    focusAtPaste.append(activeWindow);
    return true;
}

void FakePasteSink::activate(quint64 window)
{
    activations.append(window);
    if (!activationRefused)
        activeWindow = window;
}

void FakePasteSink::switchTo(quint64 window)
{
    activeWindow = window;
    if (watcher)
        watcher();
}

} // namespace zered::testsupport
