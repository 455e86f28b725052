// What the readers and writers say about a file: to stderr, or, while a
// MessageCapture is alive on the calling thread, into its text. A batch that
// loads images on several threads captures each image's messages and prints
// them when that image's turn comes, so that they stay in list order.
#pragma once

#include <cstdarg>
#include <string>

namespace quor_io {

void fileMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fileMessageList(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

class MessageCapture {
public:
    explicit MessageCapture(std::string& text);
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

private:
    std::string* previous_;
};

}  // namespace quor_io
