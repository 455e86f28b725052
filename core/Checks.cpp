#include "core/Checks.h"

namespace quor {

void failCheck(const char* /*message*/, quorStatus_t status, int line)
{
    throw quorException(status, sourceUnit(__FILE__), line);
}

}  // namespace quor
