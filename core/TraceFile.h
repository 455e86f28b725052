// The trace file: the one open stream that trace blocks are written to.
#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace quor {

class TraceFile {
public:
    TraceFile() = default;
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;
    ~TraceFile();

    // Opens (creating or truncating) the file; an open stream is closed first.
    // False when the file cannot be opened; no stream is open afterwards.
    bool open(const char* path);
    void close();
    bool isOpen() const { return file_.load(std::memory_order_acquire) != nullptr; }

    // Writes a whole block with one write and flushes the stream; false when
    // the stream did not take it all (no file open, or a write error).
    bool writeBlock(const std::string& block);

    void attach();
    // Detaches a user; the last one out closes a stream still open.
    void detach();

private:
    std::atomic<std::FILE*> file_{nullptr};
    int users_ = 0;
    std::mutex lock_;
};

}  // namespace quor
