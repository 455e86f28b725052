#include "Startup.h"

#include <cstdio>

#include "BatchPaths.h"
#include "DeviceInit.h"
#include "FileTypes.h"
#include "Report.h"
#include "StatusMessage.h"

namespace quor_app {

namespace {

// The SDK's version as the library reports it, and the executor the start-up
// selection chose.
void printVersion()
{
    int major = 0;
    int minor = 0;
    int patch = 0;
    quorGetVersion(&major, &minor, &patch);
    quorExecutor_t executor{};
    quorGetExecutor(&executor);
    std::printf("quor_resize %d.%d.%d (%s executor)\n", major, minor, patch, quorGetExecutorName(executor));
}

}  // namespace

bool startup(int argc, char** argv, ResizerSampleOptions& options, StandardStreams& streams, int& exitCode)
{
    const bool parsed = options.parse(argc, argv);
    if (!parsed || options.Help) {
        printHelp();
        // Asking for help is a success even when the parser complained on the way.
        exitCode = options.Help ? kExitSuccess : kExitFailure;
        return false;
    }
    if (options.Version) {
        printVersion();
        exitCode = kExitSuccess;
        return false;
    }
    setQuietReport(options.Quiet);
    // Before the device report, which goes to stderr when the result takes stdout.
    if (!streams.open(options)) {
        exitCode = kExitFailure;
        return false;
    }
    // Before anything is opened: a run that would write over one of its own
    // files is refused.
    if (!checkRunPaths(options)) {
        exitCode = kExitFailure;
        return false;
    }
    // The parser keeps the device id within the signed range the device selection takes.
    if (!printStatusMessage(initDevice(static_cast<int>(options.DeviceId)))) {
        exitCode = kExitFailure;
        return false;
    }
    // A trace file that cannot be opened is not fatal: the run goes on untraced.
    if (options.LogFile != nullptr) quorTraceOpen(options.LogFile);
    exitCode = kExitSuccess;
    return true;
}

int refuseUnsupportedFileTypes(const BaseOptions& options)
{
    // The types named are those the command line really takes (every type
    // written is read too).
    const std::string inputs = commandLineExtensions(false), outputs = commandLineExtensions(true);
    switch (checkFileTypes(options.InputPath, options.OutputPath)) {
    case 0: return kExitSuccess;
    case 1: std::fprintf(stderr, "Input file has unappropriate format.\nShould be %s.\n", inputs.c_str()); break;
    case 2: std::fprintf(stderr, "Output file has unappropriate format.\nShould be %s.\n", outputs.c_str()); break;
    default:
        std::fprintf(stderr, "Input and output file has unappropriate format.\nInput and output files should be %s.\n",
                     outputs.c_str());
        break;
    }
    return kExitUnsupportedFileType;
}

}  // namespace quor_app
