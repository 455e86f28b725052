// Streams and events. Every stream executes its work when it is issued, so a
// stream is always idle and an event is complete as soon as it is recorded;
// an event records the host's steady clock at that moment.
#include <chrono>
#include <mutex>
#include <unordered_set>

#include "gpuruntime/host/HostState.h"
#include "gpuruntime/host/runtime_api.h"

// Stream and event handles are heap objects whose addresses are registered in two sets behind one
// mutex in a process-wide Handles. Creation inserts a handle, destruction erases it before
// deleting it, and every other call validates a handle by looking it up there first. The values
// null, cudaStreamLegacy and cudaStreamPerThread are accepted as streams without a lookup.
// Synchronise and query calls do no waiting and return the sticky error through reportError.
// Elapsed time is the difference between the steady-clock stamps of two recorded events.
struct CUstream_st {
    unsigned int flags = 0;
};

struct CUevent_st {
    unsigned int flags = 0;
    // Separates an event that has a stamp from one never passed to cudaEventRecord;
    // cudaEventElapsedTime refuses the latter.
    bool recorded = false;
    std::chrono::steady_clock::time_point stamp;
};

namespace {
using quor::gpu::host::reportError;

struct Handles {
    std::mutex lock;
    std::unordered_set<cudaStream_t> streams;
    std::unordered_set<cudaEvent_t> events;
};

Handles& handles()
{
    // Created on first use, so calls made while other files' statics are being initialised still
    // find it ready.
    static Handles* instance = new Handles;  // outlives every static destructor
    return *instance;
}

// The caller must already hold h.lock; only the pointer value is looked up, and an unregistered
// pointer is never dereferenced.
bool liveEvent(Handles& h, cudaEvent_t event) { return event != nullptr && h.events.count(event) != 0; }
}  // namespace

namespace quor::gpu::host {

bool isValidStream(cudaStream_t stream)
{
    if (stream == nullptr || stream == cudaStreamLegacy || stream == cudaStreamPerThread) return true;
    Handles& h = handles();
    std::lock_guard<std::mutex> guard(h.lock);
    return h.streams.count(stream) != 0;
}

void releaseStreamsAndEvents()
{
    Handles& h = handles();
    std::lock_guard<std::mutex> guard(h.lock);
    // Deleting under the lock keeps a concurrent create or destroy from seeing sets that still
    // list freed objects.
    for (cudaStream_t stream : h.streams) delete stream;
    for (cudaEvent_t event : h.events) delete event;
    h.streams.clear();
    h.events.clear();
}

}  // namespace quor::gpu::host

cudaError_t cudaStreamCreateWithFlags(cudaStream_t* stream, unsigned int flags)
{
    // Any bit other than cudaStreamNonBlocking is rejected: flags 0x3 gives 0x3 & ~0x1 = 0x2, so
    // the call returns cudaErrorInvalidValue.
    if (stream == nullptr || (flags & ~static_cast<unsigned int>(cudaStreamNonBlocking)) != 0) {
        return reportError(cudaErrorInvalidValue);
    }
    // Allocated before the lock is taken, so the lock covers only the insert.
    auto* created = new CUstream_st;
    created->flags = flags;
    Handles& h = handles();
    std::lock_guard<std::mutex> guard(h.lock);
    h.streams.insert(created);
    *stream = created;
    return cudaSuccess;
}

cudaError_t cudaStreamCreate(cudaStream_t* stream) { return cudaStreamCreateWithFlags(stream, cudaStreamDefault); }

cudaError_t cudaStreamDestroy(cudaStream_t stream)
{
    Handles& h = handles();
    std::lock_guard<std::mutex> guard(h.lock);
    // The erase doubles as the lookup: an unregistered handle, including a second destroy of the
    // same one, erases nothing and is refused before delete is reached.
    if (stream == nullptr || h.streams.erase(stream) == 0) return reportError(cudaErrorInvalidResourceHandle);
    delete stream;
    return cudaSuccess;
}

cudaError_t cudaStreamSynchronize(cudaStream_t stream)
{
    if (!quor::gpu::host::isValidStream(stream)) return reportError(cudaErrorInvalidResourceHandle);
    // No work is ever pending, so the only state to report is the sticky error.
    return reportError(quor::gpu::host::stickyError());
}

cudaError_t cudaStreamQuery(cudaStream_t stream)
{
    if (!quor::gpu::host::isValidStream(stream)) return reportError(cudaErrorInvalidResourceHandle);
    return reportError(quor::gpu::host::stickyError());
}

cudaError_t cudaEventCreateWithFlags(cudaEvent_t* event, unsigned int flags)
{
    constexpr unsigned int known = cudaEventBlockingSync | cudaEventDisableTiming | cudaEventInterprocess;
    // known is 0x07, so flags 0x08 leave a bit outside it and are rejected.
    if (event == nullptr || (flags & ~known) != 0) return reportError(cudaErrorInvalidValue);
    // An interprocess event must also disable timing.
    if ((flags & cudaEventInterprocess) != 0 && (flags & cudaEventDisableTiming) == 0) {
        return reportError(cudaErrorInvalidValue);
    }
    auto* created = new CUevent_st;
    created->flags = flags;
    Handles& h = handles();
    std::lock_guard<std::mutex> guard(h.lock);
    h.events.insert(created);
    *event = created;
    return cudaSuccess;
}

cudaError_t cudaEventCreate(cudaEvent_t* event) { return cudaEventCreateWithFlags(event, cudaEventDefault); }

cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t stream)
{
    // The stream is only validated; its work is already done, so the stamp does not depend on
    // which stream is named.
    if (!quor::gpu::host::isValidStream(stream)) return reportError(cudaErrorInvalidResourceHandle);
    Handles& h = handles();
    std::lock_guard<std::mutex> guard(h.lock);
    if (!liveEvent(h, event)) return reportError(cudaErrorInvalidResourceHandle);
    // A sticky error leaves the event unchanged, so it keeps its earlier stamp, or none.
    if (const cudaError_t sticky = quor::gpu::host::stickyError(); sticky != cudaSuccess) return reportError(sticky);
    event->recorded = true;
    event->stamp = std::chrono::steady_clock::now();
    return cudaSuccess;
}

// An event never recorded counts as complete, as on CUDA.
cudaError_t cudaEventQuery(cudaEvent_t event)
{
    Handles& h = handles();
    std::lock_guard<std::mutex> guard(h.lock);
    if (!liveEvent(h, event)) return reportError(cudaErrorInvalidResourceHandle);
    return reportError(quor::gpu::host::stickyError());
}

// With nothing to wait for, synchronising is the same as querying.
cudaError_t cudaEventSynchronize(cudaEvent_t event) { return cudaEventQuery(event); }

// Milliseconds from start to end; both must have been recorded and created
// with timing (cudaErrorInvalidResourceHandle otherwise, as documented).
cudaError_t cudaEventElapsedTime(float* ms, cudaEvent_t start, cudaEvent_t end)
{
    if (ms == nullptr) return reportError(cudaErrorInvalidValue);
    Handles& h = handles();
    std::lock_guard<std::mutex> guard(h.lock);
    if (!liveEvent(h, start) || !liveEvent(h, end)) return reportError(cudaErrorInvalidResourceHandle);
    // One event created with cudaEventDisableTiming is enough to refuse the pair.
    if (((start->flags | end->flags) & cudaEventDisableTiming) != 0) return reportError(cudaErrorInvalidResourceHandle);
    if (!start->recorded || !end->recorded) return reportError(cudaErrorInvalidResourceHandle);
    // *ms is written only after every check passes: stamps 1.5 ms apart give 1.5f, and an end
    // recorded before start gives a negative value.
    if (const cudaError_t sticky = quor::gpu::host::stickyError(); sticky != cudaSuccess) return reportError(sticky);
    *ms = std::chrono::duration<float, std::milli>(end->stamp - start->stamp).count();
    return cudaSuccess;
}

cudaError_t cudaEventDestroy(cudaEvent_t event)
{
    Handles& h = handles();
    std::lock_guard<std::mutex> guard(h.lock);
    // Same erase-then-delete rule as cudaStreamDestroy.
    if (event == nullptr || h.events.erase(event) == 0) return reportError(cudaErrorInvalidResourceHandle);
    delete event;
    return cudaSuccess;
}
