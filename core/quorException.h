// The one exception type inside the SDK. It carries the status that the API
// boundary reports; the source location serves diagnosis only.
#pragma once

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
    }

    const char* what() const noexcept override { return "QUORSDK exception"; }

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
};

// Raises a quorException that records the raising unit and line.
#define QUOR_THROW(status) throw quorException((status), quor::sourceUnit(__FILE__), __LINE__)
#define QUOR_THROW_CUDA(status, cudaError, callName) \
    throw quorException((status), quor::sourceUnit(__FILE__), __LINE__, static_cast<int>(cudaError), (callName))
// Raises `status` from the calling unit and line unless the condition holds.
#define QUOR_REQUIRE(condition, status)       \
    do {                                      \
        if (!(condition)) QUOR_THROW(status); \
    } while (false)
