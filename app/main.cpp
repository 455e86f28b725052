// quor_resize: resizes images with a separable three-lobe Lanczos filter on the GPU.
#include <cstdio>

#include "app/Startup.h"

int main(int argc, char** argv)
{
    using namespace quor_app;
    ResizerSampleOptions options;
    int exitCode = kExitSuccess;
    if (!startup(argc, argv, options, exitCode)) return exitCode;

    if (const int refusal = refuseUnsupportedFileTypes(options); refusal != kExitSuccess) return refusal;

    std::fprintf(stderr, "The resize run is not available in this build yet.\n");
    if (options.LogFile != nullptr) quorTraceClose();
    return kExitFailure;
}
