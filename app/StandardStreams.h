// Standard input and output as the image files of a single-file run, so that
// the program can sit in a pipeline: "-i -" reads the image from standard
// input, "-o -" writes the result to standard output in the input's type and
// "-o png:-" in the type its prefix names by extension.
//
// The readers and writers work on named files (a reader may look at its file
// twice: for the header, then for the pixels), so standard input is spooled
// to a file of a private temporary folder and read from there, and the result
// is saved into that folder and then copied to standard output. The folder
// (mode 0700, under $TMPDIR or /tmp) is removed with everything in it when
// the run ends, by an interrupt or termination request too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Interrupts.h"
#include "Options.h"

namespace quor_app {

// The name that stands for standard input in -i and for standard output in -o.
constexpr const char* kStandardStream = "-";

// Most bytes spooled from standard input: far above any compressed image the
// pixel limit admits, and a bound on the disk space a stream can take.
constexpr uint64_t kMaxStandardInputBytes = uint64_t{2} << 30;

// True for an output name that stands for standard output: "-" or "<type>:-".
bool namesStandardOutput(const char* name);

enum class SpoolResult { Done, TooLarge, ReadFailed, WriteFailed };

// Copies everything readable from the descriptor from to the descriptor to,
// stopping at once when more than limit bytes arrive.
SpoolResult spool(int from, int to, uint64_t limit);

class StandardStreams {
public:
    StandardStreams() = default;
    ~StandardStreams();
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;

    // Puts files of the private folder in place of the options' "-" names:
    // standard input spooled to a file named by its type, and an output file
    // of the type asked for; with standard output the report goes to the
    // standard error stream. Refuses, with a message on stderr, a stream in
    // folder mode, input that holds no image of a type read and an output
    // type that is not written. True when the run may go on.
    bool open(BaseOptions& options);

    bool writesStandardOutput() const { return !output_.empty(); }

    // Copies the saved result to standard output; false after a one-line
    // reason on stderr (a reader that went away early included).
    bool deliver() const;

private:
    bool makeFolder();
    // Adds a file of the folder to those removeStandardStreamFiles removes.
    void keep(const std::string& file);
    bool spoolInput(BaseOptions& options);
    bool nameOutput(BaseOptions& options);

    std::string folder_;
    std::string input_;
    std::string output_;
    std::optional<InterruptGuard> interrupts_;  // from the folder's creation on
};

// Removes the private folder of the run's streams and its files, for a
// handler of a signal that ends the process: async-signal-safe (it reads a
// fixed table published by an atomic, and calls unlink and rmdir).
void removeStandardStreamFiles() noexcept;

}  // namespace quor_app
