#pragma once

#include <QByteArray>
#include <QIODevice>

namespace zered {

// A request body that Qt reads once and cannot rewind. Qt sends a request again on its own
// (once) when the connection drops before the answer, even when the server had the whole request
// and may have acted on it. With a body it cannot rewind, it reports the drop instead
// (QNetworkReply::ContentReSendError) and the caller decides. The same refusal meets a 307 or
// 308 redirect, which asks for the body to go again: the request helper follows those itself.
class OneShotBody final : public QIODevice
{
public:
    // Open for reading from the start.
    OneShotBody(QByteArray bytes, QObject* parent);

    bool isSequential() const override { return false; }
    qint64 size() const override { return bytes_.size(); }
    // Never back: what was handed to the connection stays handed.
    bool reset() override { return false; }
    bool seek(qint64 position) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
};

} // namespace zered
