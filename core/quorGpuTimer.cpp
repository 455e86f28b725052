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

void require(bool condition, quorStatus_t status)
{
    if (!condition) QUOR_THROW(status);
}

std::unique_ptr<cudaEvent_t> createEvent()
{
    auto event = std::make_unique<cudaEvent_t>();
    require(cudaEventCreate(event.get()) == cudaSuccess, QUOR_INTERNAL_ERROR);
    return event;
}

}  // namespace

extern "C" quorStatus_t quorGpuTimerCreate(quorGpuTimerHandle_t* handle)
{
    return quor::untracedCall([&] {
        require(handle != nullptr, QUOR_INVALID_VALUE);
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
        require(cudaEventRecord(*handle->start, quor::currentStream()) == cudaSuccess, QUOR_INTERNAL_ERROR);
    });
}

extern "C" quorStatus_t quorGpuTimerStop(quorGpuTimerHandle_t handle)
{
    return quor::untracedCall([&] {
        quorSignature::check(handle);
        require(cudaEventRecord(*handle->stop, quor::currentStream()) == cudaSuccess, QUOR_INTERNAL_ERROR);
    });
}

extern "C" quorStatus_t quorGpuTimerGetTime(quorGpuTimerHandle_t handle, float* milliseconds)
{
    return quor::untracedCall([&] {
        quorSignature::check(handle);
        require(milliseconds != nullptr, QUOR_INVALID_VALUE);
        require(cudaEventSynchronize(*handle->stop) == cudaSuccess, QUOR_INTERNAL_ERROR);
        float elapsed = 0.0f;
        require(cudaEventElapsedTime(&elapsed, *handle->start, *handle->stop) == cudaSuccess, QUOR_INTERNAL_ERROR);
        *milliseconds = elapsed;
    });
}

extern "C" quorStatus_t quorGpuTimerDestroy(quorGpuTimerHandle_t handle)
{
    if (handle == nullptr) return QUOR_OK;
    return quor::untracedCall([&] {
        quorSignature::check(handle);
        // A timer whose events cannot be destroyed stays allocated.
        require(cudaEventDestroy(*handle->start) == cudaSuccess, QUOR_INTERNAL_ERROR);
        require(cudaEventDestroy(*handle->stop) == cudaSuccess, QUOR_INTERNAL_ERROR);
        delete handle;  // clears the signature first
    });
}
