// The selected device made current on a client's thread.
#include "core/cuda_functions.h"
#include "core/quorException.h"
#include "gpuruntime/gpu_runtime.h"

namespace quor {

void useSelectedDevice()
{
    // The device this thread made current last; the runtime's default is 0.
    thread_local int current = -1;
    const int selected = deviceRecord().deviceIndex;
    if (selected < 0 || selected == current) return;
    QUOR_REQUIRE_REASON(cudaSetDevice(selected) == cudaSuccess, QUOR_INVALID_DEVICE,
                        "device %d cannot be made current on this thread", selected);
    current = selected;
}

}  // namespace quor
