#include "platform/net/OneShotBody.h"

#include <algorithm>
#include <cstring>

namespace zered {

OneShotBody::OneShotBody(QByteArray bytes, QObject* parent)
    : QIODevice(parent)
    , bytes_(std::move(bytes))
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool OneShotBody::seek(qint64 position)
{
    return position == pos() && QIODevice::seek(position);
}

qint64 OneShotBody::readData(char* data, qint64 maxSize)
{
    const qint64 at = pos();
    const qint64 count = std::clamp<qint64>(bytes_.size() - at, 0, maxSize);
    if (count > 0)
        std::memcpy(data, bytes_.constData() + at, size_t(count));
    return count;
}

} // namespace zered
