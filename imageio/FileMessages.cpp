/*
 * Formatted file messages go to standard error, or to a string while a MessageCapture lives on the
 * same thread. Captures nest, and each one restores the one before it when destroyed.
 */
#include "imageio/FileMessages.h"

#include <cstdio>
#include <vector>

namespace quor_io {

namespace {
// Null sends messages to standard error.
thread_local std::string* capture = nullptr;
}  // namespace

void fileMessageList(const char* format, va_list arguments)
{
    if (capture == nullptr) {
        std::vfprintf(stderr, format, arguments);
        return;
    }
    va_list measuring;
    va_copy(measuring, arguments);
    // Measured on a copy, because a va_list consumed by one vsnprintf call cannot be passed to
    // another.
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    // An empty or failing format appends nothing.
    if (length <= 0) return;
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    capture->append(text.data(), static_cast<size_t>(length));
}

void fileMessage(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    fileMessageList(format, arguments);
    va_end(arguments);
}

MessageCapture::MessageCapture(std::string& text) : previous_(capture) { capture = &text; }

MessageCapture::~MessageCapture() { capture = previous_; }

}  // namespace quor_io
