// quor_resize: resizes images with a separable three-lobe Lanczos filter on the GPU.
#include "app/BatchRun.h"
#include "app/Startup.h"

#if !defined(QUOR_CUDA)
#include <iostream>

#include "native/HostBackend.h"
#endif

int main(int argc, char** argv)
{
    using namespace quor_app;
#if !defined(QUOR_CUDA)
    // A QUOR_HOST_BACKEND that names no executor stops the program before it does anything.
    if (const std::string problem = quor::native::hostBackendProblem(); !problem.empty()) {
        std::cerr << problem << "\n";
        return kExitFailure;
    }
#endif
    ResizerSampleOptions options;
    int exitCode = kExitSuccess;
    if (!startup(argc, argv, options, exitCode)) return exitCode;

    if (const int refusal = refuseUnsupportedFileTypes(options); refusal != kExitSuccess) return refusal;

    // The run works on a copy: what it fills in stays out of these options.
    const RunOutcome outcome = runResize(options);
    if (options.LogFile != nullptr) quorTraceClose();
    // Success only when every requested image was resized and saved.
    return outcome.status == QUOR_OK && outcome.skippedImages == 0 ? kExitSuccess : kExitFailure;
}
