// Runs a check once per instruction set that Highway compiled the native
// executor for and this CPU can run (AVX-512, AVX2, SSE4, ... down to the
// scalar one), so that the vector paths with fused multiply-add and the
// scalar path of the others are all held to the same bytes.
#pragma once

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>

namespace quor_test {

template <typename Check>
void forEachTarget(Check&& check)
{
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        SCOPED_TRACE(hwy::TargetName(target));
        hwy::SetSupportedTargetsForTest(target);
        check();
    }
    hwy::SetSupportedTargetsForTest(0);  // back to the best one
}

}  // namespace quor_test
