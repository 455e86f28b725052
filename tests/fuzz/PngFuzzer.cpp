// libFuzzer target: loadPng on arbitrary bytes, its iCCP and eXIf chunks included.
#include "imageio/PngFile.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return quor_fuzz::readInput(quor_io::loadPng, data, size);
}
