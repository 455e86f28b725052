// A file written under a temporary name beside its destination and renamed
// onto the destination only when complete, so that a failed write never
// leaves a truncated file where an earlier one stood. A destination that is a
// symbolic link is written through to the file the link names; a file that
// is replaced keeps its permissions.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace quor_io {

class OutputFile {
public:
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
    std::string path_;
    std::string temporaryPath_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace quor_io
