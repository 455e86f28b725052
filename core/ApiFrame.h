// The frame every API function runs in: no exception crosses the API; a
// quorException becomes its status, anything else QUOR_UNRECOGNIZED_ERROR.
#pragma once

#include "core/TraceLog.h"
#include "core/quorException.h"
#include "quorsdk.h"

namespace quor {

template <class Work>
quorStatus_t untracedCall(Work&& work) noexcept
{
    try {
        work();
        return QUOR_OK;
    } catch (const quorException& e) {
        return e.status();
    } catch (...) {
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
