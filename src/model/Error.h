#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace zered {

// The one error type of the system. Thrown inside coroutines and caught where a failure is
// handled; description() is the text views show after their own prefix.
class Error : public std::exception
{
public:
    enum class Kind {
        Network,   // transport failure: no connection, DNS, TLS, connection lost
        Timeout,   // the request's transfer time-out ran out
        Http,      // the server answered with a status of 400 or more
        Decoding,  // a body or record could not be read
        Auth,      // not signed in, or the server refused the credentials
        Config,    // a required configuration value is missing or malformed
        Cancelled, // the operation was cancelled
        NotFound,  // a one-row read found no row, a missing file
        Other
    };

    Error(Kind kind, QString message, int httpStatus = 0, QString code = {})
        : kind_(kind)
        , message_(std::move(message))
        , httpStatus_(httpStatus)
        , code_(std::move(code))
        , what_(message_.toUtf8())
    {}

    Kind kind() const { return kind_; }
    const QString& message() const { return message_; }
    int httpStatus() const { return httpStatus_; }
    const QString& code() const { return code_; }

    QString description() const { return message_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    Kind kind_;
    QString message_;
    int httpStatus_;
    QString code_;
    QByteArray what_;
};

} // namespace zered
