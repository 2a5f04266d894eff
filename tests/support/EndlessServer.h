#pragma once

// A loopback HTTP/1.1 server, on a thread of its own, whose answers to "/endless" never end: a
// 200 with a chunked body ("/endless-announced": with a length of a terabyte) written as fast as
// the client takes it. Any other path gets a short 200 ("ok"). It stands for a hostile or broken
// backend that floods one read; on its own thread it is never slowed by the client's event loop.
//
// It stops writing an endless answer once it has written `giveUpAfter` bytes of it, so that a
// client that never cuts the answer ends its run without taking the machine's memory.

#include <QUrl>

#include <atomic>
#include <memory>

class QThread;

namespace zered::testsupport {

class EndlessServer
{
public:
    explicit EndlessServer(qint64 giveUpAfter = qint64(512) * 1024 * 1024);
    ~EndlessServer();
    EndlessServer(const EndlessServer&) = delete;
    EndlessServer& operator=(const EndlessServer&) = delete;

    QUrl url(const QString& path) const;

    // Body bytes of endless answers handed to the system so far (all connections).
    qint64 endlessBytesSent() const { return state_->sent.load(); }
    // Endless answers whose connection the client has not closed yet.
    int endlessOpen() const { return state_->open.load(); }
    // Endless answers begun.
    int endlessStarted() const { return state_->started.load(); }
    // Short answers given.
    int shortAnswers() const { return state_->answered.load(); }

    struct State
    {
        std::atomic<qint64> sent{0};
        std::atomic<int> open{0};
        std::atomic<int> started{0};
        std::atomic<int> answered{0};
        qint64 giveUpAfter = 0;
    };

private:
    std::shared_ptr<State> state_;
    QThread* thread_ = nullptr;
    quint16 port_ = 0;
};

} // namespace zered::testsupport
