#include "core/Checks.h"

#include "core/TraceLog.h"

namespace quor {

void failCheck(const char* message, quorStatus_t status, int line)
{
    traceLog().message(message);
    throw quorException(status, sourceUnit(__FILE__), line);
}

}  // namespace quor
