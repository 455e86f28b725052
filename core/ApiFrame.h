// The frame every API function runs in: no exception crosses the API; a
// quorException becomes its status, anything else QUOR_UNRECOGNIZED_ERROR.
// The frame also sets the thread's last error: "" on success, else the
// exception's reason, or the status's sentence when it has none.
#pragma once

#include "core/LastError.h"
#include "core/StatusNames.h"
#include "core/TraceLog.h"
#include "core/quorException.h"
#include "quorsdk.h"

namespace quor {

template <class Work>
quorStatus_t untracedCall(Work&& work) noexcept
{
    try {
        work();
        setLastError("");
        return QUOR_OK;
    } catch (const quorException& e) {
        setLastError(e.reason()[0] != '\0' ? e.reason() : statusSentence(e.status()));
        return e.status();
    } catch (...) {
        setLastError(statusSentence(QUOR_UNRECOGNIZED_ERROR));
        return QUOR_UNRECOGNIZED_ERROR;
    }
}

// Whether the completion line is written when the handle is refused (the
// import and export destroy functions report a bad handle without one).
enum class BadHandleLine { Write, Omit };

// The traced frame: lines left by earlier work are flushed as a block of their
// own, then the title; the work writes its parameter lines and does the job;
// the completion line names the outcome and the block is flushed.
template <class Work>
quorStatus_t tracedCall(const char* title, Work&& work, BadHandleLine badHandleLine = BadHandleLine::Write) noexcept
{
    TraceLog& log = traceLog();
    log.flush();
    log.message(title);
    const quorStatus_t status = untracedCall([&] { work(log); });
    if (status != QUOR_INVALID_HANDLE || badHandleLine == BadHandleLine::Write) log.status(status);
    log.flush();
    return status;
}

}  // namespace quor
