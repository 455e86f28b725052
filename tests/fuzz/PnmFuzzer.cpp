// libFuzzer target: loadPnm on arbitrary bytes.
#include "app/imageio/PnmFile.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = quor_fuzz::writeInput(data, size);
    quor::QuorAllocator allocator;
    quor_app::ImageBuffer buffer;
    uint32_t width = 0, pitch = 0, height = 0, bits = 0, channels = 0;
    if (quor_app::loadPnm(path, buffer, allocator, width, pitch, height, bits, channels) != 0)
        quor_fuzz::touchImage(buffer, pitch, height);
    return 0;
}
