// The common base of the import and export components: the format a
// component was created for, its two surface buffers and its device memory
// block.
#pragma once

#include <cstdint>
#include <memory>

#include "core/Executor.h"
#include "core/HandleSignature.h"
#include "core/MemSpace.h"
#include "core/quorDeviceSurfaceBuffer.h"
#include "quorsdk.h"

namespace quor {

class MemoryAdapter {
public:
    MemoryAdapter() = default;
    MemoryAdapter(const MemoryAdapter&) = delete;
    MemoryAdapter& operator=(const MemoryAdapter&) = delete;
    virtual ~MemoryAdapter() = default;

    // The laid-out size of the component's block.
    uint64_t allocatedMemorySize() const { return memory.size(); }
    // Returns the block to the device; QUOR_INTERNAL_ERROR when the device refuses.
    void releaseMemory() { memory.release(); }

protected:
    // Checks the maximal sizes (65535 at most), then takes the format with
    // its channel count and sample size.
    void configure(quorSurfaceFormat_t formatValue, uint32_t maxWidth, uint32_t maxHeight);
    // Bytes of one host row of `width` pixels.
    uint32_t hostRowBytes(uint32_t width) const { return width * channels * bytesPerChannel; }

    quorSurfaceFormat_t format = QUOR_I8;
    uint32_t bytesPerChannel = 0;
    uint32_t channels = 0;
    // The buffer the component reads: the import's staging buffer (empty when
    // no conversion needs one) or the export's source, which belongs to the
    // component before it and is refused once that component has destroyed it.
    HandleRef<quorDeviceSurfaceBuffer> inBuffer;
    // The buffer the component owns: the import's output, the export's merge target.
    std::unique_ptr<quorDeviceSurfaceBuffer> outBuffer;
    // The executor chosen when the component was created; its launches and its memory go there.
    const Executor executor = chosenExecutor();
    MemSpace memory{executor};
};

}  // namespace quor
