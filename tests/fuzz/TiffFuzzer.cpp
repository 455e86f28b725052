// libFuzzer target: loadTiff on arbitrary bytes.
#include <tiffio.h>

#include "app/imageio/TiffFile.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // libtiff's complaints about malformed input are expected by the thousand.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = quor_fuzz::writeInput(data, size);
    quor::QuorAllocator allocator;
    quor_app::ImageBuffer buffer;
    uint32_t width = 0, pitch = 0, height = 0, bits = 0, channels = 0;
    if (quor_app::loadTiff(path, buffer, allocator, width, pitch, height, bits, channels) != 0)
        quor_fuzz::touchImage(buffer, pitch, height);
    return 0;
}
