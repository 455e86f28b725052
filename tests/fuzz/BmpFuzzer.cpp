// libFuzzer target: loadBmp on arbitrary bytes.
#include "imageio/BmpFile.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return quor_fuzz::readInput(quor_io::loadBmp, data, size);
}
