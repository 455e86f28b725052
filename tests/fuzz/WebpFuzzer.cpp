// libFuzzer target: loadWebp on arbitrary bytes: simple and extended containers, animations, ICCP and EXIF chunks.
#include "imageio/WebpFile.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return quor_fuzz::readInput(quor_io::loadWebp, data, size);
}
