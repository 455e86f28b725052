#include "core/LastError.h"

#include <cstdio>

namespace quor {

namespace {

// A fixed buffer per thread: nothing to allocate, nothing to free at thread exit.
thread_local char lastErrorText[256] = {};

}  // namespace

void setLastError(const char* reason) noexcept
{
    std::snprintf(lastErrorText, sizeof lastErrorText, "%s", reason);
}

const char* lastError() noexcept { return lastErrorText; }

}  // namespace quor

extern "C" const char* quorGetLastError(void) { return quor::lastError(); }
