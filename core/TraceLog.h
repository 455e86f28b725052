// The trace log: lines collected per host thread and written to the trace
// file in blocks, each closed by the id of the thread that wrote it.
#pragma once

#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>

#include "core/TraceFile.h"
#include "quorsdk.h"

struct quorDeviceSurfaceBuffer;

namespace quor {

// The lines each host thread has written since its last flush, by thread id.
// A thread's lines only ever leave under its own id, however many threads
// write; a thread with nothing pending has no record.
class ThreadRecordTable {
public:
    void append(const std::string& threadId, const std::string& lines);
    // Takes the thread's pending lines out of the table (empty when it has none).
    std::string take(const std::string& threadId);

private:
    std::mutex lock_;
    std::unordered_map<std::string, std::string> records_;
};

class TraceLog {
public:
    explicit TraceLog(TraceFile& file);
    ~TraceLog();
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    TraceFile& file() { return file_; }
    bool enabled() const { return file_.isOpen(); }

    // Line writers; each does nothing (and formats nothing) while no file is open.
    void message(const char* text);
    void textParameter(const char* name, const char* text);
    void realParameter(const char* name, double value);
    void intParameter(const char* name, int64_t value);
    void sizeParameter(const char* name, uint64_t value);
    void pointerParameter(const char* name, const void* pointer);
    void status(int status);
    void format(const char* label, quorSurfaceFormat_t format);
    void buffer(const char* name, const quorDeviceSurfaceBuffer* buffer);
    void cudaFailure(int cudaError, const char* callName);
    // "allocated component memory, KB" (when bytes is not 0) and the device's free memory.
    void memoryFigures(uint64_t bytes);

    // Writes the calling thread's pending lines as one block. False when
    // they could not be written (the traced work never fails for that).
    bool flush();

private:
    template <class Format>
    void write(Format&& format);
    void append(const std::string& lines);

    TraceFile& file_;
    ThreadRecordTable threads_;
};

// The program's trace log.
TraceLog& traceLog();

// Indentation of parameter lines and of the lines of a buffer block.
constexpr const char* kIndent1 = "\t";
constexpr const char* kIndent2 = "\t\t";
constexpr const char* kIndent3 = "\t\t\t";

}  // namespace quor
