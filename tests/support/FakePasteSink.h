#pragma once

#include "platform/Sound.h"
#include "platform/x11/ActiveWindow.h"
#include "platform/x11/ClipboardWriter.h"
#include "platform/x11/HotKeyGrabber.h"
#include "platform/x11/KeySender.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace zered::testsupport {

// Everything the paste path touches, recorded: the clipboard, sounds, focus changes and each
// Ctrl+V together with what the clipboard held when it was sent.
class FakePasteSink final : public ClipboardWriter,
                            public KeySender,
                            public ActiveWindow,
                            public SoundPlayer
{
public:
    // ClipboardWriter
    void setText(const QString& text) override;
    // KeySender
    bool isAvailable() override { return xtestAvailable; }
    bool modifiersHeld() override;
    bool sendPaste() override;
    // ActiveWindow
    quint64 current() override { return activeWindow; }
    void activate(quint64 window) override;
    bool isOpen(quint64 window) override { return window != 0 && !closedWindows.contains(window); }
    void watch(std::function<void()> changed) override { watcher = std::move(changed); }

    // The user turns to another window, as a window manager tells it.
    void switchTo(quint64 window);
    // SoundPlayer
    void play(const QString& name) override { sounds.append(name); }

    // Set by the test.
    bool xtestAvailable = true;
    bool sendSucceeds = true;
    int modifierPollsHeld = 0; // modifiersHeld() answers true this many times
    quint64 activeWindow = 0;
    QSet<quint64> closedWindows;
    // activate() leaves the active window as it was (a window manager that refuses).
    bool activationRefused = false;

    // Recorded.
    QString clipboard;
    int clipboardWrites = 0;
    QStringList sounds;
    QStringList pastes; // clipboard text at each Ctrl+V
    QList<quint64> activations;
    QList<quint64> focusAtPaste; // the active window when each Ctrl+V was sent
    int modifierPolls = 0;
    std::function<void()> watcher;
};

class FakeHotKeyGrabber final : public HotKeyGrabber
{
    Q_OBJECT
public:
    Result grab() override
    {
        ++grabs;
        return next;
    }
    void press() { Q_EMIT activated(); }

    Result next{true, {}};
    int grabs = 0;
};

} // namespace zered::testsupport
