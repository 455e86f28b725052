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
        QUOR_REQUIRE(handle != nullptr, QUOR_INVALID_VALUE);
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
        quorSignature::check(handle);
        QUOR_REQUIRE(cudaEventRecord(*handle->start, quor::currentStream()) == cudaSuccess, QUOR_INTERNAL_ERROR);
    });
}

extern "C" quorStatus_t quorGpuTimerStop(quorGpuTimerHandle_t handle)
{
    return quor::untracedCall([&] {
        quorSignature::check(handle);
        QUOR_REQUIRE(cudaEventRecord(*handle->stop, quor::currentStream()) == cudaSuccess, QUOR_INTERNAL_ERROR);
    });
}

extern "C" quorStatus_t quorGpuTimerGetTime(quorGpuTimerHandle_t handle, float* milliseconds)
{
    return quor::untracedCall([&] {
        quorSignature::check(handle);
        QUOR_REQUIRE(milliseconds != nullptr, QUOR_INVALID_VALUE);
        QUOR_REQUIRE(cudaEventSynchronize(*handle->stop) == cudaSuccess, QUOR_INTERNAL_ERROR);
        float elapsed = 0.0f;
        QUOR_REQUIRE(cudaEventElapsedTime(&elapsed, *handle->start, *handle->stop) == cudaSuccess, QUOR_INTERNAL_ERROR);
        *milliseconds = elapsed;
    });
}

extern "C" quorStatus_t quorGpuTimerDestroy(quorGpuTimerHandle_t handle)
{
    if (handle == nullptr) return QUOR_OK;
    return quor::untracedCall([&] {
        quorSignature::check(handle);
        // A timer whose events cannot be destroyed stays allocated.
        QUOR_REQUIRE(cudaEventDestroy(*handle->start) == cudaSuccess, QUOR_INTERNAL_ERROR);
        QUOR_REQUIRE(cudaEventDestroy(*handle->stop) == cudaSuccess, QUOR_INTERNAL_ERROR);
        delete handle;  // clears the signature first
    });
}
