// libFuzzer target: loadWebp on arbitrary bytes: simple and extended containers, animations, ICCP and EXIF chunks.
#include "imageio/WebpFile.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Held to the program's pixel limit, as its callers hold it: an animation's
    // canvas costs a file nothing to claim, up to 2^24 on a side.
    constexpr quor_io::ImageLimits kProgramLimits{0, 0, quor_io::kDefaultMaxPixels};
    return quor_fuzz::readFile(quor_io::loadWebp, quor_fuzz::writeInput(data, size), {}, false, kProgramLimits);
}
