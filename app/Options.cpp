#include "app/Options.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/FileTypes.h"

namespace quor_app {

namespace {

// Leading dashes are skipped, any number of them; an argument made only of
// dashes is compared whole.
const char* skipDashes(const char* argument)
{
    const char* rest = argument;
    while (*rest == '-') ++rest;
    return *rest != '\0' ? rest : argument;
}

// Case-insensitive comparison of the first `length` characters of text with the
// whole key: true when they are equal and the key is exactly `length` long.
bool equalsKey(const char* text, size_t length, const char* key)
{
    if (std::strlen(key) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(key[i])))
            return false;
    }
    return true;
}

// Decimal number with optional leading white space and sign; no digits give 0.
// The value wraps to 32 bits, so "-1" reads as 4294967295.
uint32_t toUInt(const char* text)
{
    return static_cast<uint32_t>(std::strtoll(text, nullptr, 10));
}

}  // namespace

bool BaseOptions::findFlag(int argc, char** argv, const char* key)
{
    for (int i = 1; i < argc; ++i) {
        const char* rest = skipDashes(argv[i]);
        // A flag is named by the part before '=', so -info=1 names "info".
        const char* equals = std::strchr(rest, '=');
        const size_t length = equals != nullptr ? static_cast<size_t>(equals - rest) : std::strlen(rest);
        if (equalsKey(rest, length, key)) return true;
    }
    return false;
}

bool BaseOptions::findValue(int argc, char** argv, const char* key, const char*& out)
{
    // A key in last position has no value and is skipped.
    for (int i = 1; i + 1 < argc; ++i) {
        const char* rest = skipDashes(argv[i]);
        if (!equalsKey(rest, std::strlen(rest), key)) continue;
        char* value = argv[i + 1];
        // Trailing white space is cut in place, never the value's first character.
        for (char* end = value + std::strlen(value); end > value + 1 && std::isspace(static_cast<unsigned char>(end[-1])); --end)
            end[-1] = '\0';
        out = value;
        return true;
    }
    out = nullptr;
    return false;
}

uint32_t BaseOptions::findUInt(int argc, char** argv, const char* key)
{
    return findUIntOr(argc, argv, key, 0);
}

uint32_t BaseOptions::findUIntOr(int argc, char** argv, const char* key, uint32_t defaultValue)
{
    const char* value = nullptr;
    return findValue(argc, argv, key, value) ? toUInt(value) : defaultValue;
}

bool BaseOptions::parse(int argc, char** argv)
{
    if (findFlag(argc, argv, "help") || argc == 1) {
        Help = true;
        return true;
    }
    Help = false;
    MultiProcess = findFlag(argc, argv, "multiprocess");
    Async = findFlag(argc, argv, "async");
    InputPath = nullptr;
    OutputPath = nullptr;

    if (!IgnoreInput) {
        if (!findValue(argc, argv, "i", InputPath) && !findValue(argc, argv, "if", InputPath)) {
            std::fprintf(stderr, "Input path parameter is not found\n");
            return false;
        }
        SurfaceFmt = surfaceFormatByExtension(InputPath);
    }
    if (!IgnoreOutput) {
        if (!findValue(argc, argv, "o", OutputPath)) {
            std::fprintf(stderr, "Output file parameter is not found\n");
            return false;
        }
        ConvertToBGR = hasExtension(OutputPath, ".bmp") || hasExtension(OutputPath, ".jpg");
    }

    IsFolder = findFlag(argc, argv, "if");
    MaxWidth = findUInt(argc, argv, "maxWidth");
    MaxHeight = findUInt(argc, argv, "maxHeight");
    Width = findUInt(argc, argv, "w");
    Height = findUInt(argc, argv, "h");
    if (Width != 0 && MaxWidth < Width) MaxWidth = Width;
    if (Height != 0 && MaxHeight < Height) MaxHeight = Height;
    if (IsFolder && !IgnoreMaxDimension && (MaxWidth == 0 || MaxHeight == 0)) {
        std::fprintf(stderr, "maxWidth or maxHeight option was not set\n");
        return false;
    }

    auto atLeastOne = [](uint32_t value) { return value != 0 ? value : 1u; };
    RepeatCount = atLeastOne(findUIntOr(argc, argv, "repeat", 1));
    NumberOfThreads = atLeastOne(findUIntOr(argc, argv, "thread", 1));
    NumberOfReaderThreads = atLeastOne(findUIntOr(argc, argv, "threadR", 1));
    NumberOfWriterThreads = atLeastOne(findUIntOr(argc, argv, "threadW", 1));

    BitsPerChannel = findUInt(argc, argv, "bits");
    switch (BitsPerChannel) {
    case 8: case 10: case 12: case 14: case 16: case 32: break;
    default: BitsPerChannel = 8;
    }

    findValue(argc, argv, "lut", Lut);
    DeviceId = findUInt(argc, argv, "d");
    Exclusive = findFlag(argc, argv, "exclusive");
    Info = findFlag(argc, argv, "info");
    BenchmarkInfo = findFlag(argc, argv, "binfo");
    findValue(argc, argv, "log", LogFile);
    Discard = findFlag(argc, argv, "discard");

    BatchSize = findUIntOr(argc, argv, "b", 1);
    if (BatchSize == 0) {
        if (findFlag(argc, argv, "b")) std::printf("The specified batch size is invalid. Setting it to default.\n");
        BatchSize = 1;
    }
    QueueSize = findUIntOr(argc, argv, "queue", 16);
    if (QueueSize == 0) QueueSize = 16;
    Cpu = findFlag(argc, argv, "cpu");
    return true;
}

bool ResizerSampleOptions::parse(int argc, char** argv)
{
    if (!BaseOptions::parse(argc, argv)) return false;

    // Checked even when help is asked for, but not without arguments.
    OutputWidth = findUInt(argc, argv, "outputWidth");
    if (argc >= 2 && OutputWidth < 32) {
        std::fprintf(stderr, "Unsupported output image width - %d. Minimum width is %d\n", static_cast<int>(OutputWidth), 32);
        return false;
    }
    OutputHeight = findUInt(argc, argv, "outputHeight");
    HeightSet = OutputHeight != 0;
    BackgroundEnabled = false;

    const char* background = nullptr;
    if (findValue(argc, argv, "background", background)) {
        int channels[3] = {Background[0], Background[1], Background[2]};
        const int read = std::sscanf(background, "%d%*c%d%*c%d", &channels[0], &channels[1], &channels[2]);
        if (read == 1 || read == 3) {
            for (int c = 0; c < read; ++c) Background[c] = static_cast<uint16_t>(channels[c]);
            BackgroundEnabled = true;
        } else {
            std::fprintf(stderr, "Incorrect -background option (-background %s)\n", background);
        }
    }
    // An unusable JPEG quality is named and replaced by the default; the run goes on.
    const char* quality = nullptr;
    Quality = kDefaultJpegQuality;
    if (findValue(argc, argv, "quality", quality)) {
        const uint32_t value = findUInt(argc, argv, "quality");
        if (value >= 1 && value <= 100) {
            Quality = value;
        } else {
            std::fprintf(stderr, "Incorrect -quality option (-quality %s): it is 1 to 100. Set to %u\n", quality,
                         static_cast<unsigned>(kDefaultJpegQuality));
        }
    }
    ShiftX = 0.0f;
    ShiftY = 0.0f;
    return true;
}

quorSurfaceFormat_t surfaceFormatByExtension(const char* path)
{
    struct Guess {
        const char* extension;
        quorSurfaceFormat_t format;
    };
    static const Guess kGuesses[] = {
        {".bmp", QUOR_BGR8}, {".dib", QUOR_BGR8},    {".jpg", QUOR_BGR8},  {".jpeg", QUOR_BGR8},
        {".ppm", QUOR_RGB8}, {".ppm16", QUOR_RGB16}, {".pgm16", QUOR_I16},
    };
    for (const Guess& guess : kGuesses) {
        if (hasExtension(path, guess.extension)) return guess.format;
    }
    return QUOR_I8;
}

}  // namespace quor_app
