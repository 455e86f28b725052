/*
 * Appends a deep copy of a host image to a list: the pixels go into a fresh buffer of their own
 * and the fields are copied one by one, so the list entry shares no buffer with the source.
 */
#include "app/imageio/HostImage.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace quor_app {

quorStatus_t appendImageCopy(ImageList& images, const HostImage& image)
{
    HostImage copy;
    try {
        if (image.data) {
            quor::QuorAllocator allocator;
            copy.data = allocateImage(allocator, image.pitch, image.height);
            // The byte count is widened to 64 bits; pitch 60000 by height 80000 would overflow 32
            // bits. An allocation failure returns before push_back, so the list is left unchanged.
            std::copy_n(image.data.get(), static_cast<uint64_t>(image.pitch) * image.height, copy.data.get());
        }
    } catch (const std::bad_alloc& error) {
        std::fprintf(stderr, "Memory allocation failed: %s\n", error.what());
        return QUOR_INSUFFICIENT_HOST_MEMORY;
    }
    copy.inputFileName = image.inputFileName;
    copy.outputFileName = image.outputFileName;
    copy.width = image.width;
    copy.height = image.height;
    copy.pitch = image.pitch;
    copy.bitsPerChannel = image.bitsPerChannel;
    copy.surfaceFmt = image.surfaceFmt;
    copy.isRaw = image.isRaw;
    copy.maxValue = image.maxValue;
    images.push_back(std::move(copy));
    return QUOR_OK;
}

}  // namespace quor_app
