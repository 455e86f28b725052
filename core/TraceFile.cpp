#include "core/TraceFile.h"

#include "core/ApiFrame.h"
#include "core/TraceLog.h"
#include "quorsdk.h"

namespace quor {

namespace {

// "0.18.1.0": the SDK's version from the public header, and a build number of 0.
#define QUOR_DIGITS(number) #number
#define QUOR_NUMBER_TEXT(number) QUOR_DIGITS(number)
constexpr const char* kProductVersion = QUOR_NUMBER_TEXT(QUOR_VERSION_MAJOR) "." QUOR_NUMBER_TEXT(
    QUOR_VERSION_MINOR) "." QUOR_NUMBER_TEXT(QUOR_VERSION_PATCH) ".0";
#undef QUOR_NUMBER_TEXT
#undef QUOR_DIGITS

}  // namespace

TraceFile::~TraceFile() { close(); }

bool TraceFile::open(const char* path)
{
    std::lock_guard<std::mutex> guard(lock_);
    // Reopening closes the earlier stream, so nothing leaks; the file is truncated.
    if (std::FILE* earlier = file_.exchange(nullptr)) std::fclose(earlier);
    std::FILE* opened = path != nullptr ? std::fopen(path, "w+") : nullptr;
    file_.store(opened, std::memory_order_release);
    return opened != nullptr;
}

void TraceFile::close()
{
    std::lock_guard<std::mutex> guard(lock_);
    std::FILE* file = file_.exchange(nullptr);
    if (file == nullptr) return;
    std::fflush(file);
    std::fclose(file);
}

bool TraceFile::writeBlock(const std::string& block)
{
    std::lock_guard<std::mutex> guard(lock_);
    std::FILE* file = file_.load();
    if (file == nullptr) return false;
    const bool taken = std::fwrite(block.data(), 1, block.size(), file) == block.size();
    return std::fflush(file) == 0 && taken;
}

void TraceFile::attach()
{
    std::lock_guard<std::mutex> guard(lock_);
    ++users_;
}

void TraceFile::detach()
{
    bool lastUser = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        lastUser = --users_ == 0;
    }
    if (lastUser) close();
}

}  // namespace quor

extern "C" quorStatus_t quorTraceOpen(const char* path)
{
    return quor::untracedCall([&] {
        quor::TraceLog& log = quor::traceLog();
        if (!log.file().open(path))
            QUOR_THROW_REASON(QUOR_IO_ERROR, "the trace file %s cannot be opened", path != nullptr ? path : "(null)");
        log.textParameter("Product Name", QUOR_PRODUCT_NAME);
        log.textParameter("Product Version", quor::kProductVersion);
        // The header goes out at once, so that a file that takes no bytes (a
        // full device) is refused here instead of losing every later block.
        if (!log.flush()) {
            log.file().close();
            QUOR_THROW_REASON(QUOR_IO_ERROR, "the trace file %s takes no bytes", path);
        }
    });
}

extern "C" quorStatus_t quorTraceClose(void)
{
    return quor::untracedCall([] {
        quor::TraceLog& log = quor::traceLog();
        log.flush();
        log.file().close();
    });
}
