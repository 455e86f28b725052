// libFuzzer target: loadBmp on arbitrary bytes.
#include "app/imageio/BmpFile.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return quor_fuzz::readInput(quor_app::loadBmp, data, size);
}
