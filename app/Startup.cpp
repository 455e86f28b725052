#include "Startup.h"

#include <cstdio>

#include "BatchPaths.h"
#include "DeviceInit.h"
#include "FileTypes.h"
#include "StatusMessage.h"

namespace quor_app {

bool startup(int argc, char** argv, ResizerSampleOptions& options, int& exitCode)
{
    const bool parsed = options.parse(argc, argv);
    if (!parsed || options.Help) {
        printHelp();
        // Asking for help is a success even when the parser complained on the way.
        exitCode = options.Help ? kExitSuccess : kExitFailure;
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
    switch (checkFileTypes(options.InputPath, options.OutputPath)) {
    case 0: return kExitSuccess;
    case 1: std::fprintf(stderr, "Input file has unappropriate format.\nShould be ppm/bmp/tiff.\n"); break;
    case 2: std::fprintf(stderr, "Output file has unappropriate format.\nShould be ppm/bmp/tiff.\n"); break;
    default:
        std::fprintf(stderr, "Input and output file has unappropriate format.\nInput and output files should be ppm/bmp/tiff.\n");
        break;
    }
    return kExitUnsupportedFileType;
}

}  // namespace quor_app
