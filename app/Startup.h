// Start-up of the program: options, help, device, trace log.
#pragma once

#include "Options.h"
#include "StandardStreams.h"

namespace quor_app {

// Exit codes of the program.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUnsupportedFileType = -1;

// Parses the command line, puts streams' files in place of the standard
// streams it names, refuses a run that would write over one of its own
// files, selects and reports the device and opens the trace log. True when a
// run should follow; otherwise exitCode holds the code the program ends with.
bool startup(int argc, char** argv, ResizerSampleOptions& options, StandardStreams& streams, int& exitCode);

// Checks the input and output names by extension; writes the refusal message
// and returns kExitUnsupportedFileType when one is refused, kExitSuccess otherwise.
int refuseUnsupportedFileTypes(const BaseOptions& options);

}  // namespace quor_app
