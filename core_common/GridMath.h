// Grid arithmetic shared by the kernel launchers.
#pragma once

#include <cstdint>

namespace quor {

// Number of blocks of `perBlock` items that cover `count` items.
constexpr uint32_t ceilDiv(uint32_t count, uint32_t perBlock)
{
    return count / perBlock + (count % perBlock != 0 ? 1u : 0u);
}

}  // namespace quor
