// The runtime calls the SDK makes outside the kernels (device memory, 2-D
// copies, the stream wait, timing events, page-locked host memory), for the
// executor that does the work.
//
// The CUDA build's native executor runs where the CUDA runtime has no usable
// device, so it bypasses the runtime: its device memory and page-locked
// memory are plain host blocks, its copies are memory copies, its work is done
// when it is issued (so its stream is always idle) and its events are host
// time stamps. Every other executor calls the runtime as before; the host
// build's runtime substitute gives its host memory the same semantics already.
#pragma once

#include <chrono>
#include <cstddef>

#include "core/Executor.h"
#include "gpuruntime/gpu_runtime.h"

namespace quor {

// Whether `executor` works on host memory without the CUDA runtime.
constexpr bool bypassesRuntime([[maybe_unused]] Executor executor)
{
#if defined(QUOR_CUDA)
    return executor == Executor::Native;
#else
    return false;
#endif
}

// Whether the executor's device memory is host memory: every executor of the
// host build, and the CUDA build's executor on the CPU.
constexpr bool deviceMemoryIsHost([[maybe_unused]] Executor executor)
{
#if defined(QUOR_CUDA)
    return bypassesRuntime(executor);
#else
    return true;
#endif
}

// The calls below answer with the runtime's error codes for their cases, so
// that callers handle both kinds of executor alike. A host block is 256-byte
// aligned, as CUDA aligns device memory; freeing a pointer that is no live
// block of the same kind is cudaErrorInvalidValue, as on CUDA.

// cudaMalloc and cudaFree.
cudaError_t deviceAllocate(Executor executor, void** pointer, size_t bytes);
cudaError_t deviceFree(Executor executor, void* pointer);
// cudaMallocHost and cudaFreeHost.
cudaError_t pinnedAllocate(Executor executor, void** pointer, size_t bytes);
cudaError_t pinnedFree(Executor executor, void* pointer);

// cudaMemcpy2DAsync on the calling thread's stream, with CUDA's refusals of
// null pointers and of pitches below the row bytes.
cudaError_t copy2DOnStream(Executor executor, void* destination, size_t destinationPitch, const void* source,
                           size_t sourcePitch, size_t rowBytes, size_t rowCount, cudaMemcpyKind direction);
// cudaMemcpy: a synchronous linear copy.
cudaError_t copyNow(Executor executor, void* destination, const void* source, size_t bytes, cudaMemcpyKind direction);

// cudaStreamSynchronize of the calling thread's stream, and cudaDeviceSynchronize.
cudaError_t waitForStream(Executor executor);
cudaError_t waitForDevice(Executor executor);

// cudaGetLastError after a launch: the launch's error, cleared. The
// runtime-free executor keeps the error of a launch it refused itself
// (native/Launch.h).
cudaError_t launchError(Executor executor);

// A point in the calling thread's stream work whose time is taken: a CUDA
// event with timing, or the host's clock for the runtime-free executor.
class StreamEvent {
public:
    StreamEvent() = default;
    StreamEvent(const StreamEvent&) = delete;
    StreamEvent& operator=(const StreamEvent&) = delete;
    // Destroys the event quietly when destroy() was not called.
    ~StreamEvent();

    // cudaEventCreate, for the work of `executor`.
    cudaError_t create(Executor executor);
    // cudaEventRecord on the calling thread's stream.
    cudaError_t record();
    // cudaEventSynchronize: waits until the recorded point is reached.
    cudaError_t synchronize();
    // cudaEventDestroy.
    cudaError_t destroy();

    // cudaEventElapsedTime: milliseconds from `start` to `stop`; both must
    // have been recorded (cudaErrorInvalidResourceHandle otherwise).
    static cudaError_t elapsedMilliseconds(float* milliseconds, const StreamEvent& start, const StreamEvent& stop);

private:
    bool bypasses() const { return bypassesRuntime(executor_); }

    Executor executor_ = Executor::Cuda;
    bool created_ = false;
    cudaEvent_t event_ = nullptr;
    bool recorded_ = false;  // the host clock's stamp is set
    std::chrono::steady_clock::time_point stamp_;
};

}  // namespace quor
