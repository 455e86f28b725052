// libFuzzer target: loadPnm on arbitrary bytes.
#include "imageio/PnmFile.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return quor_fuzz::readInput(quor_io::loadPnm, data, size);
}
