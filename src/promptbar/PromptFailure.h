#pragma once

#include <QString>

namespace zered {

// Why a prompt request ended without a prompt, as the bar tells the user. The words are the
// view's to choose in the user's language; `said` is the workflow's own, when it gave any.
struct PromptFailure
{
    enum class Cause {
        Reported,       // the workflow answered that it made no prompt
        NoPrompt,       // its answer held no prompt (no message, no usable question)
        Empty,          // its answer was empty
        NotAPrompt,     // its answer was no text a prompt could be (a web page, not UTF-8)
        HttpError,      // it answered with an HTTP error (`httpStatus`)
        TimedOut,       // no answer came in time, retry included
        ConnectionLost, // the connection dropped before the answer
        TooLarge,       // its answer grew past the most the bar reads
        Unreachable,    // the request could not be made (no network, refused)
    };
    Cause cause = Cause::Reported;
    QString said;
    int httpStatus = 0;

    bool operator==(const PromptFailure&) const = default;
};

} // namespace zered
