// libFuzzer target: loadPnm on arbitrary bytes.
#include "app/imageio/PnmFile.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return quor_fuzz::readInput(quor_app::loadPnm, data, size);
}
