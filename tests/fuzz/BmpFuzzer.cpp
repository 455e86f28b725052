// libFuzzer target: loadBmp on arbitrary bytes.
#include "app/imageio/BmpFile.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = quor_fuzz::writeInput(data, size);
    quor::QuorAllocator allocator;
    quor_app::ImageBuffer buffer;
    uint32_t height = 0, width = 0, pitch = 0, channels = 0;
    if (quor_app::loadBmp(buffer, allocator, height, width, pitch, channels, path) == quor_app::kBmpOk)
        quor_fuzz::touchImage(buffer, pitch, height);
    return 0;
}
