// The status an SDK-internal call raises, for tests of code that throws.
#pragma once

#include <utility>

#include "core/quorException.h"

namespace quor_test {

// The status the call raises as a quorException, or QUOR_OK when it returns.
template <class Call>
quorStatus_t statusOf(Call&& call)
{
    try {
        std::forward<Call>(call)();
    } catch (const quorException& e) {
        return e.status();
    }
    return QUOR_OK;
}

}  // namespace quor_test
