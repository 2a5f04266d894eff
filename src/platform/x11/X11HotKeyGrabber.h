#pragma once

#include "platform/x11/HotKeyGrabber.h"

#include <QAbstractNativeEventFilter>

namespace zered {

// Alt+Space as a passive grab on the root window, on Qt's own X connection so the key events
// arrive through Qt's event loop. The grab is made for every combination of the lock modifiers
// (Caps Lock, Num Lock): X matches modifiers exactly, so a grab without them stops working as
// soon as Num Lock is on.
class X11HotKeyGrabber final : public HotKeyGrabber, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit X11HotKeyGrabber(QObject* parent = nullptr);
    ~X11HotKeyGrabber() override;

    Result grab() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void ungrab();
    void regrabAfterMappingChange();

    unsigned keycode_ = 0; // 0 while nothing is grabbed
    unsigned lockMasks_[4] = {};
    bool filterInstalled_ = false;
    bool wanted_ = false; // grab() succeeded once: keep the grab across keymap changes
    quint32 lastReleaseTime_ = 0;
    bool regrabQueued_ = false;
};

} // namespace zered
