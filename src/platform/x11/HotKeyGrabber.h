#pragma once

#include <QObject>
#include <QString>

namespace zered {

// One system-wide key combination (Alt+Space) that reaches us whatever window has the focus.
class HotKeyGrabber : public QObject
{
    Q_OBJECT
public:
    // Why a grab failed, so that a view can say it in the user's language.
    enum class Failure { none, noDisplay, noSpaceKey, taken, refused };

    struct Result
    {
        bool ok = false;
        QString reason; // why the grab failed, in words a user can act on (English)
        Failure failure = Failure::none;
        int xError = 0; // with `refused`
    };

    using QObject::QObject;
    ~HotKeyGrabber() override = default;

    virtual Result grab() = 0;

Q_SIGNALS:
    // One per physical press; key repeat while the keys are held does not count.
    void activated();
};

} // namespace zered
