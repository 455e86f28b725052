// The host memory behind the substitute's device and page-locked blocks.
#include <sys/mman.h>

#include <cstdlib>

#include "gpuruntime/host/HostState.h"

namespace quor::gpu::host {

void* allocateBlock(size_t bytes, size_t alignment)
{
    // An image-sized block starts on a 2 MiB boundary and asks for large
    // pages: its first touch then maps 2 MiB at a time instead of 4 KiB,
    // which on a virtual machine saves page faults worth a visible share of a
    // run. The advice is only a hint; memory without it works the same.
    // (kImageSizedBlock is the large page size of x86-64 and ARM64.)
    const bool large = bytes >= kImageSizedBlock;
    void* block = nullptr;
    if (posix_memalign(&block, large ? kImageSizedBlock : alignment, bytes) != 0) return nullptr;
#if defined(MADV_HUGEPAGE)
    if (large) madvise(block, bytes / kImageSizedBlock * kImageSizedBlock, MADV_HUGEPAGE);
#endif
    return block;
}

}  // namespace quor::gpu::host
