#pragma once

#include <QObject>
#include <QString>

namespace zered {

// One system-wide key combination (Alt+Space) that reaches us whatever window has the focus.
class HotKeyGrabber : public QObject
{
    Q_OBJECT
public:
    struct Result
    {
        bool ok = false;
        QString reason; // why the grab failed, in words a user can act on
    };

    using QObject::QObject;
    ~HotKeyGrabber() override = default;

    virtual Result grab() = 0;

Q_SIGNALS:
    // One per physical press; key repeat while the keys are held does not count.
    void activated();
};

} // namespace zered
