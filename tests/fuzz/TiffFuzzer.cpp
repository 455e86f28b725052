// libFuzzer target: loadTiff on arbitrary bytes.
#include <tiffio.h>

#include "imageio/TiffFile.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // libtiff's complaints about malformed input are expected by the thousand.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return quor_fuzz::readInput(quor_io::loadTiff, data, size);
}
