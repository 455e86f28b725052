// GPU timers: a pair of events recorded on the calling thread's stream.
#include <memory>

#include "core/ApiFrame.h"
#include "core/HandleSignature.h"
#include "core/StreamGlobal.h"
#include "gpuruntime/gpu_runtime.h"
#include "quorsdk.h"

struct quorGpuTimer : quorSignature {
    std::unique_ptr<cudaEvent_t> start;
    std::unique_ptr<cudaEvent_t> stop;
};

namespace {

std::unique_ptr<cudaEvent_t> createEvent()
{
    auto event = std::make_unique<cudaEvent_t>();
    QUOR_REQUIRE(cudaEventCreate(event.get()) == cudaSuccess, QUOR_INTERNAL_ERROR);
    return event;
}

}  // namespace

extern "C" quorStatus_t quorGpuTimerCreate(quorGpuTimerHandle_t* handle)
{
    return quor::untracedCall([&] {
        QUOR_REQUIRE_REASON(handle != nullptr, QUOR_INVALID_VALUE, "handle is null");
        auto timer = std::make_unique<quorGpuTimer>();
        timer->start = createEvent();
        try {
            timer->stop = createEvent();
        } catch (...) {
            cudaEventDestroy(*timer->start);
            throw;
        }
        *handle = timer.release();
    });
}

extern "C" quorStatus_t quorGpuTimerStart(quorGpuTimerHandle_t handle)
{
    return quor::untracedCall([&] {
        quorSignature::check(handle, "GPU timer");
        QUOR_REQUIRE(cudaEventRecord(*handle->start, quor::currentStream()) == cudaSuccess, QUOR_INTERNAL_ERROR);
    });
}

extern "C" quorStatus_t quorGpuTimerStop(quorGpuTimerHandle_t handle)
{
    return quor::untracedCall([&] {
        quorSignature::check(handle, "GPU timer");
        QUOR_REQUIRE(cudaEventRecord(*handle->stop, quor::currentStream()) == cudaSuccess, QUOR_INTERNAL_ERROR);
    });
}

extern "C" quorStatus_t quorGpuTimerGetTime(quorGpuTimerHandle_t handle, float* milliseconds)
{
    return quor::untracedCall([&] {
        quorSignature::check(handle, "GPU timer");
        QUOR_REQUIRE_REASON(milliseconds != nullptr, QUOR_INVALID_VALUE, "milliseconds is null");
        QUOR_REQUIRE_REASON(cudaEventSynchronize(*handle->stop) == cudaSuccess, QUOR_INTERNAL_ERROR,
                            "the stop point cannot be waited for: was the timer stopped?");
        float elapsed = 0.0f;
        QUOR_REQUIRE_REASON(cudaEventElapsedTime(&elapsed, *handle->start, *handle->stop) == cudaSuccess,
                            QUOR_INTERNAL_ERROR, "the timer was not started and stopped");
        *milliseconds = elapsed;
    });
}

extern "C" quorStatus_t quorGpuTimerDestroy(quorGpuTimerHandle_t handle)
{
    return quor::untracedCall([&] {
        if (handle == nullptr) return;  // nothing to destroy
        quorSignature::check(handle, "GPU timer");
        // A timer whose events cannot be destroyed stays allocated.
        QUOR_REQUIRE(cudaEventDestroy(*handle->start) == cudaSuccess, QUOR_INTERNAL_ERROR);
        QUOR_REQUIRE(cudaEventDestroy(*handle->stop) == cudaSuccess, QUOR_INTERNAL_ERROR);
        delete handle;  // clears the signature first
    });
}
