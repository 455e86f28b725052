/*
 * Raises a failed parameter check as an exception carrying its status and reason.
 */
#include "core/Checks.h"

#include <cstdarg>
#include <cstdio>

#include "core/TraceLog.h"

namespace quor {

void failCheck(const char* message, quorStatus_t status, int line, const char* reasonFormat, ...)
{
    traceLog().message(message);
    // A reason longer than 159 characters is cut short by vsnprintf.
    char reason[160];
    va_list arguments;
    va_start(arguments, reasonFormat);
    std::vsnprintf(reason, sizeof reason, reasonFormat, arguments);
    va_end(arguments);
    throw quorException::withReason(status, sourceUnit(__FILE__), line, "%s", reason);
}

}  // namespace quor
