// A file written under a temporary name beside its destination and renamed
// onto the destination only when complete, so that a failed write never
// leaves a truncated file where an earlier one stood. A destination that is a
// symbolic link is written through to the file the link names; a file that
// is replaced keeps its permissions. A FIFO or a device is written into
// directly, as cp does: it cannot be replaced without replacing what it is.
// Any other destination that is not a regular file (a directory, a socket) is
// refused with a message.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace quor_io {

class OutputFile {
public:
    // Opening a FIFO waits until something opens it for reading.
    explicit OutputFile(const std::string& path);
    // Removes the temporary file unless commit() renamed it into place.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    // False when this or any earlier write failed; later writes are skipped.
    bool write(const void* bytes, size_t count);
    // Flushes, closes and renames onto the destination; true only when every
    // write and all of these succeeded.
    bool commit();

private:
    void openTemporary();
    void openDirect();
    void discardTemporary();

    std::string path_;
    std::string temporaryPath_;  // empty when the destination is written into directly
    int slot_ = -1;              // the temporary file's entry among those removeTemporaryFiles() removes
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

// Removes the temporary files of the output files being written, for a
// handler of a signal that ends the process: async-signal-safe (it only reads
// atomics and a fixed table, and calls unlink). A file another thread is
// creating at that moment is waited for, so that it is removed too.
void removeTemporaryFiles() noexcept;

}  // namespace quor_io
