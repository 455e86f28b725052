// Checks on the files a run reads and writes, made before anything is loaded
// or written: no output may replace an input of its own batch, and the trace
// log may never be opened over a file of the run.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Options.h"

namespace quor_app {

// True when both names lead to the same file: the same device and inode when
// both exist, the same absolute path (symbolic links of the existing part
// resolved) when neither does yet.
bool sameFile(const std::string& first, const std::string& second);

// An output of a folder batch that is one of its inputs: indices into the
// batch (the output's name is outputNameFor(pattern, output)).
struct OutputOverInput {
    size_t output = 0;
    size_t input = 0;
};

// The first output of a batch of the given sorted inputs, named by pattern,
// that would be written over one of those inputs; none when there is no such
// output.
std::optional<OutputOverInput> findOutputOverInput(const std::vector<std::string>& inputs,
                                                   const std::string& pattern);

// Refuses, with a message on stderr, a run that would lose a file: in folder
// mode an output pattern without '*' or an output over an input of the batch;
// in either mode a trace log that is an input or an output of the run. True
// when the run may go on.
bool checkRunPaths(const BaseOptions& options);

}  // namespace quor_app
