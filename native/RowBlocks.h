// Spreading the rows of an image over the cores.
#pragma once

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace quor::native {

// Calls body(firstRow, endRow) for blocks of rows that together cover
// [0, rows), in parallel. A block holds at least about 64 KiB of rows, so
// that scheduling costs nothing next to the work and small images stay on the
// calling thread.
template <typename Body>
void forRowBlocks(uint32_t rows, size_t rowBytes, const Body& body)
{
    constexpr size_t kBlockBytes = size_t{64} << 10;
    const size_t grain = std::max<size_t>(1, kBlockBytes / std::max<size_t>(rowBytes, 1));
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, rows, grain),
                      [&](const tbb::blocked_range<uint32_t>& range) { body(range.begin(), range.end()); });
}

}  // namespace quor::native
