/*
 * Turns the error left by a kernel launch into QUOR_INTERNAL_ERROR, after tracing it.
 */
#include "core/CudaHelpers.h"

#include <string>

#include "core/ExecutorRuntime.h"
#include "core/TraceLog.h"
#include "core/quorException.h"
#include "gpuruntime/gpu_runtime.h"

namespace quor {

void checkKernelLaunch(Executor executor, const char* label)
{
    const cudaError_t error = launchError(executor);
    if (error == cudaSuccess) return;
    TraceLog& trace = traceLog();
    // The message is built only when tracing is on; the error is raised either way.
    if (trace.enabled()) trace.message((std::string(label) + " failure: " + cudaGetErrorString(error) + "\n").c_str());
    QUOR_THROW(QUOR_INTERNAL_ERROR);
}

}  // namespace quor
