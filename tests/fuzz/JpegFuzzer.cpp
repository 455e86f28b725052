// libFuzzer target: loadJpeg on arbitrary bytes, decoding whole and at a
// reduced size (1/2, 1/4 or 1/8, chosen by the image's size, with CMYK
// taken). Both reads parse the Exif and colour profile segments.
#include "imageio/JpegFile.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = quor_fuzz::writeInput(data, size);
    quor_fuzz::readFile(quor_io::loadJpeg, path);
    return quor_fuzz::readFile(quor_io::loadJpeg, path, [](uint32_t width, uint32_t height) {
        return 2u << (width + height) % 3;
    }, true);
}
