#include "Report.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace quor_app {

namespace {

// Set once at start-up, read by the folder mode's threads too.
std::atomic<bool> quiet{false};
std::atomic<std::FILE*> sink{nullptr};  // null: stdout, which is no constant

}  // namespace

void setQuietReport(bool value) { quiet.store(value, std::memory_order_relaxed); }

void setReportStream(std::FILE* stream) { sink.store(stream, std::memory_order_relaxed); }

bool quietReport() { return quiet.load(std::memory_order_relaxed); }

void report(const char* format, ...)
{
    if (quietReport()) return;
    va_list arguments;
    va_start(arguments, format);
    std::FILE* stream = sink.load(std::memory_order_relaxed);
    std::vfprintf(stream != nullptr ? stream : stdout, format, arguments);
    va_end(arguments);
}

}  // namespace quor_app
