// quor_resize: resizes images with a separable three-lobe Lanczos filter on the GPU.
#include <cstdio>

#include "BatchRun.h"
#include "Startup.h"

int main(int argc, char** argv)
{
    using namespace quor_app;
    // The report goes out line by line, so that in a file that holds both
    // streams (`> log 2>&1`) each message stands after the lines before it.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    // An executor setting that names none stops the program before it does
    // anything, even the help text: quorInit refuses it, with the reason.
    if (quorInit(1u, 0) == QUOR_INVALID_VALUE) {
        std::fprintf(stderr, "%s\n", quorGetLastError());
        return kExitFailure;
    }
    ResizerSampleOptions options;
    int exitCode = kExitSuccess;
    if (!startup(argc, argv, options, exitCode)) return exitCode;

    if (const int refusal = refuseUnsupportedFileTypes(options); refusal != kExitSuccess) return refusal;

    const RunOutcome outcome = runResize(options);
    if (options.LogFile != nullptr) quorTraceClose();
    // Success only when every requested image was resized and saved.
    return outcome.status == QUOR_OK && outcome.skippedImages == 0 ? kExitSuccess : kExitFailure;
}
