// libFuzzer target: loadGif on arbitrary bytes: screens, extensions, interlaced and placed frames.
#include "imageio/GifFile.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return quor_fuzz::readInput(quor_io::loadGif, data, size);
}
