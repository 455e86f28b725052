// libFuzzer target: loadJpeg on arbitrary bytes.
#include "imageio/JpegFile.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return quor_fuzz::readInput(quor_io::loadJpeg, data, size);
}
