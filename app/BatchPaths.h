// Checks on the files a run reads and writes, made before anything is loaded
// or written: no output may replace an input of its own batch, and the trace
// log may never be opened over a file of the run; a folder batch's output
// folders are made ready.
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
// batch (the output's name is outputNameFor(pattern, output, inputs[output])).
struct OutputOverInput {
    size_t output = 0;
    size_t input = 0;
};

// The first output of a batch of the given sorted inputs, named by pattern
// (with the tree root of a recursive mask), that would be written over one of
// those inputs; none when there is no such output.
std::optional<OutputOverInput> findOutputOverInput(const std::vector<std::string>& inputs,
                                                   const std::string& pattern,
                                                   const std::optional<std::string>& treeRoot = std::nullopt);

// Two images of a batch that would be written to one file (a pattern's "%s"
// with two inputs of the same name and different extensions or folders):
// indices into the batch, first < second.
struct SharedOutput {
    size_t first = 0;
    size_t second = 0;
};

// The first pair of outputs, in batch order, that name one file; none when
// every output is a file of its own.
std::optional<SharedOutput> findSharedOutput(const std::vector<std::string>& outputs);

// Creates the folders the outputs go to, with their parents, as mkdir -p
// does; the first that cannot be created or written, none when every one is
// ready.
std::optional<std::string> prepareOutputFolders(const std::vector<std::string>& outputs);

// Refuses, with a message on stderr, a run that would lose a file: in folder
// mode an output pattern without '*' or "%s", an output over an input of the
// batch, two inputs that would be written to one name or an output folder
// that cannot be created or written; in either mode a trace log that is an input or an output of the run. True
// when the run may go on.
bool checkRunPaths(const BaseOptions& options);

}  // namespace quor_app
