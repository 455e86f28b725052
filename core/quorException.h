// The one exception type inside the SDK. It carries the status that the API
// boundary reports and, for a refusal, the concrete reason the caller reads
// through quorGetLastError; the source location serves diagnosis only.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <exception>

#include "quorsdk.h"

namespace quor {

// "core/Checks.h" from a full __FILE__ path: the unit that raised an error.
constexpr const char* sourceUnit(const char* path)
{
    const char* last = path;
    const char* previous = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            previous = last;
            last = p + 1;
        }
    }
    return previous;
}

}  // namespace quor

class quorException : public std::exception {
public:
    quorException(quorStatus_t status, const char* sourceFile, int sourceLine) noexcept
        : status_(status), sourceFile_(sourceFile), sourceLine_(sourceLine)
    {
    }
    quorException(quorStatus_t status, const char* sourceFile, int sourceLine, int cudaError,
                  const char* callName) noexcept
        : status_(status), sourceFile_(sourceFile), sourceLine_(sourceLine), cudaError_(cudaError),
          callName_(callName)
    {
        std::snprintf(reason_, sizeof reason_, "%s failed with CUDA error %d", callName != nullptr ? callName : "a runtime call",
                      cudaError);
    }

    // With a reason: printf-style, cut to the fixed buffer so that raising
    // never allocates and construction stays noexcept.
    __attribute__((format(printf, 4, 5))) static quorException withReason(quorStatus_t status, const char* sourceFile,
                                                                         int sourceLine, const char* format,
                                                                         ...) noexcept
    {
        quorException exception(status, sourceFile, sourceLine);
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(exception.reason_, sizeof exception.reason_, format, arguments);
        va_end(arguments);
        return exception;
    }

    const char* what() const noexcept override { return "QUORSDK exception"; }
    // Why the call was refused; "" when the raising code gave no reason.
    const char* reason() const noexcept { return reason_; }

    quorStatus_t status() const noexcept { return status_; }
    int cudaError() const noexcept { return cudaError_; }
    const char* callName() const noexcept { return callName_; }
    const char* sourceFile() const noexcept { return sourceFile_; }
    int sourceLine() const noexcept { return sourceLine_; }

private:
    quorStatus_t status_;
    const char* sourceFile_;
    int sourceLine_;
    int cudaError_ = 0;
    const char* callName_ = nullptr;
    char reason_[160] = {};
};

// Raises a quorException that records the raising unit and line.
#define QUOR_THROW(status) throw quorException((status), quor::sourceUnit(__FILE__), __LINE__)
#define QUOR_THROW_CUDA(status, cudaError, callName) \
    throw quorException((status), quor::sourceUnit(__FILE__), __LINE__, static_cast<int>(cudaError), (callName))
// Raises `status` with a reason such as "output width 24 is below the minimum of 32".
#define QUOR_THROW_REASON(status, ...) \
    throw quorException::withReason((status), quor::sourceUnit(__FILE__), __LINE__, __VA_ARGS__)
// Raises `status` from the calling unit and line unless the condition holds.
#define QUOR_REQUIRE(condition, status)       \
    do {                                      \
        if (!(condition)) QUOR_THROW(status); \
    } while (false)
// The same with a reason for the caller.
#define QUOR_REQUIRE_REASON(condition, status, ...)              \
    do {                                                         \
        if (!(condition)) QUOR_THROW_REASON(status, __VA_ARGS__); \
    } while (false)
