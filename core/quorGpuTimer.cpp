// GPU timers: a pair of events recorded on the calling thread's stream, for
// the work of the executor chosen when the timer was created.
#include <memory>

#include "core/ApiFrame.h"
#include "core/ExecutorRuntime.h"
#include "core/HandleSignature.h"
#include "quorsdk.h"

// The signature base is built with the Timer kind and the object's own address; every API call
// below checks it before it touches the two events.
struct quorGpuTimer : quorSignature {
    quorGpuTimer() : quorSignature(quor::HandleKind::Timer, this) {}
    std::unique_ptr<quor::StreamEvent> start;
    std::unique_ptr<quor::StreamEvent> stop;
};

namespace {

// The event is created on the executor chosen when this is called, so a timer's events belong to
// the executor current at quorGpuTimerCreate; a failed create ends the call with
// QUOR_INTERNAL_ERROR, and the unique_ptr frees the event object.
std::unique_ptr<quor::StreamEvent> createEvent()
{
    auto event = std::make_unique<quor::StreamEvent>();
    QUOR_REQUIRE(event->create(quor::chosenExecutor()) == cudaSuccess, QUOR_INTERNAL_ERROR);
    return event;
}

}  // namespace

// The caller's handle is written only once both events exist; on any failure it keeps its old
// value, and the unique_ptr deletes the partly built timer.
extern "C" quorStatus_t quorGpuTimerCreate(quorGpuTimerHandle_t* handle)
{
    return quor::untracedCall([&] {
        QUOR_REQUIRE_REASON(handle != nullptr, QUOR_INVALID_VALUE, "handle is null");
        auto timer = std::make_unique<quorGpuTimer>();
        // A failed stop event discards the start event with the timer.
        timer->start = createEvent();
        timer->stop = createEvent();
        *handle = timer.release();
    });
}

// Start and Stop record the same two event objects on every call, so one timer can measure
// interval after interval, and GetTime measures between the latest records.
extern "C" quorStatus_t quorGpuTimerStart(quorGpuTimerHandle_t handle)
{
    return quor::untracedCall([&] {
        quorSignature::check(handle, quor::HandleKind::Timer);
        QUOR_REQUIRE(handle->start->record() == cudaSuccess, QUOR_INTERNAL_ERROR);
    });
}

extern "C" quorStatus_t quorGpuTimerStop(quorGpuTimerHandle_t handle)
{
    return quor::untracedCall([&] {
        quorSignature::check(handle, quor::HandleKind::Timer);
        QUOR_REQUIRE(handle->stop->record() == cudaSuccess, QUOR_INTERNAL_ERROR);
    });
}

extern "C" quorStatus_t quorGpuTimerGetTime(quorGpuTimerHandle_t handle, float* milliseconds)
{
    return quor::untracedCall([&] {
        quorSignature::check(handle, quor::HandleKind::Timer);
        QUOR_REQUIRE_REASON(milliseconds != nullptr, QUOR_INVALID_VALUE, "milliseconds is null");
        // Waiting on the stop event holds the host until the stream has passed the stop record, so
        // the reading below covers completed work.
        QUOR_REQUIRE_REASON(handle->stop->synchronize() == cudaSuccess, QUOR_INTERNAL_ERROR,
                            "the stop point cannot be waited for: was the timer stopped?");
        // The result goes to the caller only after the elapsed query succeeded, so a failed
        // reading leaves *milliseconds unchanged.
        float elapsed = 0.0f;
        QUOR_REQUIRE_REASON(quor::StreamEvent::elapsedMilliseconds(&elapsed, *handle->start, *handle->stop) ==
                                cudaSuccess,
                            QUOR_INTERNAL_ERROR, "the timer was not started and stopped");
        *milliseconds = elapsed;
    });
}

// A null handle is a success without any check, so destroying an unset timer variable is harmless.
extern "C" quorStatus_t quorGpuTimerDestroy(quorGpuTimerHandle_t handle)
{
    return quor::untracedCall([&] {
        if (handle == nullptr) return;  // nothing to destroy
        quorSignature::check(handle, quor::HandleKind::Timer);
        // A timer whose events cannot be destroyed stays allocated.
        QUOR_REQUIRE(handle->start->destroy() == cudaSuccess, QUOR_INTERNAL_ERROR);
        QUOR_REQUIRE(handle->stop->destroy() == cudaSuccess, QUOR_INTERNAL_ERROR);
        delete handle;  // clears the signature first
    });
}
