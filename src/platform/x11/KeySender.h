#pragma once

namespace zered {

// Synthetic keyboard input into whatever window has the keyboard focus.
class KeySender
{
public:
    virtual ~KeySender() = default;
    // Whether synthetic input can be sent at all (the XTEST extension is present).
    virtual bool isAvailable() = 0;
    // Whether the user still holds a modifier key (Shift, Ctrl, Alt, Super...). A paste sent
    // while Alt is down would arrive as Ctrl+Alt+V.
    virtual bool modifiersHeld() = 0;
    // Ctrl+V: Ctrl down, V down, V up, Ctrl up. False when nothing could be sent.
    virtual bool sendPaste() = 0;
};

// XTest on Qt's X connection; keys are looked up by keysym, so V is V on any Latin layout.
class XTestKeySender final : public KeySender
{
public:
    bool isAvailable() override;
    bool modifiersHeld() override;
    bool sendPaste() override;
};

} // namespace zered
