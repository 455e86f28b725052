// quor_resize: resizes images with a separable three-lobe Lanczos filter on the GPU.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "BatchRun.h"
#include "Startup.h"

namespace {

using namespace quor_app;

int runProgram(int argc, char** argv)
{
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
    StandardStreams streams;
    int exitCode = kExitSuccess;
    if (!startup(argc, argv, options, streams, exitCode)) return exitCode;

    if (const int refusal = refuseUnsupportedFileTypes(options); refusal != kExitSuccess) return refusal;

    const RunOutcome outcome = runResize(options);
    if (options.LogFile != nullptr) quorTraceClose();
    // Success only when every requested image was resized and saved (and
    // copied to standard output when it goes there).
    if (outcome.status != QUOR_OK || outcome.skippedImages != 0) return kExitFailure;
    return !streams.writesStandardOutput() || streams.deliver() ? kExitSuccess : kExitFailure;
}

// The report on the standard output is part of the result: a report that
// could not be written fails the program, whatever the run did.
int withReportWritten(int exitCode)
{
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return exitCode;
    // The report goes out line by line, so the write that failed may be long
    // past: a pipe whose reader went away still says so.
    pollfd output{STDOUT_FILENO, 0, 0};
    const int error = poll(&output, 1, 0) == 1 && (output.revents & POLLERR) != 0 ? EPIPE : errno;
    if (error == EPIPE)
        std::fputs("Standard output is closed: the report cannot be written\n", stderr);
    else
        std::fprintf(stderr, "Standard output cannot be written: %s\n", std::strerror(error != 0 ? error : EIO));
    return kExitFailure;
}

}  // namespace

int main(int argc, char** argv)
{
    // A reader of the standard output that goes away makes writes to it fail
    // (EPIPE) instead of ending the process in the middle of a save.
    signal(SIGPIPE, SIG_IGN);
    return withReportWritten(runProgram(argc, argv));
}
