// libFuzzer target: loadAvif on arbitrary bytes, its boxes, metadata and coded image data included.
#include "imageio/AvifFile.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return quor_fuzz::readInput(quor_io::loadAvif, data, size);
}
