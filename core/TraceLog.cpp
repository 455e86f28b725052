/*
 * Collects trace lines per host thread and writes them to the trace file as blocks. Every writer
 * formats through write(), which does nothing while no file is open and drops a line whose
 * formatting throws. Lines accumulate in ThreadRecordTable under the calling thread's kernel id.
 * flush() takes only the calling thread's record, appends a thread-id trailer and hands the block
 * to TraceFile::writeBlock. traceLog() owns the single log and its file as function statics; the
 * log attaches to the file when constructed and detaches when destroyed.
 */
#include "core/TraceLog.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <iomanip>
#include <utility>

#include "core/HandleSignature.h"
#include "core/StatusNames.h"
#include "core/SurfaceFormat.h"
#include "core/NvmlDevice.h"
#include "core/quorDeviceSurfaceBuffer.h"

namespace quor {

namespace {

// Kernel thread id from gettid, computed once per thread and kept as text so every append and
// flush uses the same key.
const std::string& currentThreadId()
{
    thread_local const std::string id = std::to_string(static_cast<long>(syscall(SYS_gettid)));
    return id;
}

// Writes "0x" and the address in 16 upper-case hexadecimal digits, leaving the stream decimal.
struct HexAddress {
    const void* pointer;
};

std::ostream& operator<<(std::ostream& s, HexAddress address)
{
    // setw(16) with fill '0' pads the integer, so a null pointer prints as 0x0000000000000000.
    return s << "0x" << std::uppercase << std::hex << std::setw(16) << std::setfill('0')
             << reinterpret_cast<uintptr_t>(address.pointer) << std::dec;
}

}  // namespace

void ThreadRecordTable::append(const std::string& threadId, const std::string& lines)
{
    std::lock_guard<std::mutex> guard(lock_);
    // operator[] creates an empty record on a thread's first append, so the concatenation starts
    // from "".
    records_[threadId] += lines;
}

std::string ThreadRecordTable::take(const std::string& threadId)
{
    std::lock_guard<std::mutex> guard(lock_);
    // extract removes the entry, so a flushed thread has no record left; an absent id gives an
    // empty node and "" is returned.
    auto record = records_.extract(threadId);
    return record.empty() ? std::string() : std::move(record.mapped());
}

TraceLog::TraceLog(TraceFile& file) : file_(file) { file_.attach(); }

TraceLog::~TraceLog() { file_.detach(); }

template <class Format>
void TraceLog::write(Format&& format)
{
    if (!enabled()) return;
    try {
        std::ostringstream line;
        // Real parameters print with three significant digits, e.g. 0.12345 as 0.123.
        line << std::setprecision(3);
        format(line);
        append(line.str());
    } catch (...) {
        // A line that cannot be formatted (host memory exhausted) is dropped:
        // tracing never changes the outcome of the traced work.
    }
}

void TraceLog::append(const std::string& lines) { threads_.append(currentThreadId(), lines); }

void TraceLog::message(const char* text)
{
    write([&](std::ostream& s) { s << text << '\n'; });
}

void TraceLog::textParameter(const char* name, const char* text)
{
    write([&](std::ostream& s) { s << name << ": " << text << '\n'; });
}

void TraceLog::realParameter(const char* name, double value)
{
    write([&](std::ostream& s) { s << kIndent1 << name << ": " << value << '\n'; });
}

void TraceLog::intParameter(const char* name, int64_t value)
{
    write([&](std::ostream& s) { s << kIndent1 << name << ": " << value << '\n'; });
}

void TraceLog::sizeParameter(const char* name, uint64_t value)
{
    write([&](std::ostream& s) { s << kIndent1 << name << ": " << value << '\n'; });
}

void TraceLog::pointerParameter(const char* name, const void* pointer)
{
    write([&](std::ostream& s) {
        s << kIndent1 << name << ": " << HexAddress{pointer} << '\n';
    });
}

void TraceLog::status(int status)
{
    write([&](std::ostream& s) { s << kIndent1 << "Status: " << statusTraceName(status) << '\n'; });
}

void TraceLog::buffer(const char* name, const quorDeviceSurfaceBuffer* buffer)
{
    write([&](std::ostream& s) {
        s << kIndent1 << name;
        if (buffer == nullptr) {
            s << ": NULL\n";
            return;
        }
        // The signature check comes before any field is read through the pointer.
        if (!quorSignature::isLive(buffer, quor::HandleKind::SurfaceBuffer)) {
            // Nothing is read through a pointer that is no live buffer.
            s << ": " << HexAddress{buffer} << " (invalid handle)\n";
            return;
        }
        // Geometry only: tracing never resolves the data address.
        s << ":\n"
          << kIndent2 << "pointer: " << HexAddress{buffer} << '\n'
          << kIndent2 << "surface format: " << static_cast<int>(buffer->format) << '\n'
          << kIndent2 << "pitch alignment: " << buffer->pitchAlignment << '\n'
          << kIndent2 << "max size: width = " << buffer->maxWidth << ", height = " << buffer->maxHeight
          << ", pitch = " << buffer->maxPitch << '\n'
          << kIndent2 << "current size: width = " << buffer->width << ", height = " << buffer->height
          << ", pitch = " << buffer->pitch << '\n';
    });
}

void TraceLog::memoryFigures(uint64_t bytes)
{
    if (!enabled()) return;
    // Division truncates: 1536 bytes report as 1 KB.
    if (bytes != 0) sizeParameter("allocated component memory, KB", bytes / 1024);
    // A failure shuts NVML down: later figures of the run report it too.
    if (uint64_t free = 0; keptDeviceFreeMemory(free)) {
        sizeParameter("available memory (CUDA), KB", free / 1024);
    } else {
        message("Cannot get available memory (CUDA), KB");
    }
}

void TraceLog::format(const char* label, quorSurfaceFormat_t format)
{
    write([&](std::ostream& s) { s << kIndent1 << label << ": " << formatTraceName(format) << '\n'; });
}

void TraceLog::cudaFailure(int cudaError, const char* callName)
{
    write([&](std::ostream& s) {
        s << kIndent1 << "CUDA Error: " << cudaError << '\n'
          << kIndent1 << "Func Name: " << (callName != nullptr ? callName : "NULL") << '\n';
    });
}

bool TraceLog::flush()
{
    if (!enabled()) return true;
    const std::string& threadId = currentThreadId();
    std::string block = threads_.take(threadId);
    // A thread with nothing pending writes nothing and counts as success.
    if (block.empty()) return true;
    try {
        // The trailer and a blank line close the block, separating it from the next thread's
        // block.
        block += "thread id: " + threadId + "\n\n";
        return file_.writeBlock(block);
    } catch (...) {
        // Host memory exhausted while closing the block: the lines are dropped.
        return false;
    }
}

TraceLog& traceLog()
{
    // The file outlives the log: the log detaches from it when the program ends.
    static TraceFile file;
    // file is constructed first, so as a static it is destroyed after log, whose destructor still
    // detaches from it.
    static TraceLog log(file);
    return log;
}

}  // namespace quor
