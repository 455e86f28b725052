#include "Options.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "StandardStreams.h"
#include "imageio/ImageFileTypes.h"
#include "imageio/ImageLoader.h"

namespace quor_app {

using quor_io::hasExtension;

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

// A whole decimal number from 0 to maximum: optional white space and '+',
// digits, optional white space. Anything else, a minus sign included, is not
// such a number.
bool readNumber(const char* text, uint32_t maximum, uint32_t& out)
{
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    if (*text == '+') ++text;
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    uint64_t value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        value = value * 10 + static_cast<uint64_t>(*text - '0');
        if (value > maximum) return false;
    }
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    if (*text != '\0') return false;
    out = static_cast<uint32_t>(value);
    return true;
}

// The value of every occurrence of key, in order. A key in last position has
// no value and is left out (the parse refuses it, see refuseMissingValues).
std::vector<const char*> valuesOf(int argc, char** argv, const char* key)
{
    std::vector<const char*> values;
    for (int i = 1; i + 1 < argc; ++i) {
        const char* rest = skipDashes(argv[i]);
        if (equalsKey(rest, std::strlen(rest), key)) values.push_back(argv[i + 1]);
    }
    return values;
}

// The last -if's value and the arguments after it that are not options, as
// [first, end) indices into argv: more than one is the list of files a shell
// made of an unquoted mask. Empty (0, 0) when no -if has a value.
std::pair<int, int> listedFiles(int argc, char** argv)
{
    int first = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        const char* rest = skipDashes(argv[i]);
        if (equalsKey(rest, std::strlen(rest), "if")) first = i + 1;
    }
    if (first == 0) return {0, 0};
    int end = first + 1;
    while (end < argc && argv[end][0] != '-') ++end;
    return {first, end};
}

// The last of several values wins, with a notice, so that a later correction
// on the command line is what the run uses.
const char* lastValue(const std::vector<const char*>& values, const char* key)
{
    if (values.empty()) return nullptr;
    if (values.size() > 1)
        std::fprintf(stderr, "Option -%s is given %zu times: the last value, %s, is used\n", key, values.size(),
                     values.back());
    return values.back();
}

// The keys of both option records. A value key takes the next argument as
// its value; a flag is named by the part of an argument before '='. "if" and
// "b" are both.
const char* const kValueKeys[] = {
    "i", "if", "o", "w", "h", "bits", "lut", "d", "maxWidth", "maxHeight", "repeat", "thread", "threadR", "threadW",
    "log", "b", "queue", "outputWidth", "outputHeight", "background", "quality", "maxPixels", "fit",
};
const char* const kFlagKeys[] = {
    "help", "multiprocess", "async", "if", "info", "binfo", "exclusive", "discard", "cpu", "b", "exactDecode",
    "onlyShrink", "strip", "toSRGB", "version", "quiet", "recursive", "lossless",
};

// Edits (insertions, deletions, substitutions, exchanges of two neighbours)
// between a and b, letter case ignored; stops counting past limit.
size_t editDistance(const std::string& a, const std::string& b, size_t limit)
{
    auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    // Three rows of the optimal string alignment table: two back, one back, this one.
    std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        size_t rowMinimum = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const bool same = lower(a[i - 1]) == lower(b[j - 1]);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                current[j] = std::min(current[j], before[j - 2] + 1);
            rowMinimum = std::min(rowMinimum, current[j]);
        }
        if (rowMinimum > limit) return limit + 1;
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

}  // namespace

const char* suggestKey(const char* argument)
{
    constexpr size_t kMostEdits = 2;
    // A word without a dash is a stray value, not a mistyped option.
    if (argument[0] != '-') return nullptr;
    const char* rest = skipDashes(argument);
    const char* equals = std::strchr(rest, '=');
    const std::string typed(rest, equals != nullptr ? static_cast<size_t>(equals - rest) : std::strlen(rest));
    const char* nearest = nullptr;
    size_t nearestEdits = kMostEdits + 1;
    auto consider = [&](const char* key) {
        const size_t edits = editDistance(typed, key, kMostEdits);
        // Fewer edits than letters typed: a word of one or two letters is not
        // taken for every short key.
        if (edits < nearestEdits && edits < typed.size()) {
            nearest = key;
            nearestEdits = edits;
        }
    };
    for (const char* key : kValueKeys) consider(key);
    for (const char* key : kFlagKeys) consider(key);
    return nearest;
}

namespace {

// Names on stderr every argument that is neither a known key nor the value of
// one, with the nearest known key when one is close. An unknown option's
// value, a following argument without a dash that nothing else uses, goes
// with it unnamed. The keys suggested are kept in suggested.
void reportUnknownOptions(int argc, char** argv, std::vector<const char*>& suggested)
{
    std::vector<bool> used(static_cast<size_t>(argc), false);
    for (int i = 1; i < argc; ++i) {
        const char* rest = skipDashes(argv[i]);
        const char* equals = std::strchr(rest, '=');
        const size_t flagLength = equals != nullptr ? static_cast<size_t>(equals - rest) : std::strlen(rest);
        for (const char* key : kFlagKeys) used[i] = used[i] || equalsKey(rest, flagLength, key);
        for (const char* key : kValueKeys) {
            if (!equalsKey(rest, std::strlen(rest), key)) continue;
            used[i] = true;
            if (i + 1 < argc) used[i + 1] = true;
        }
    }
    // The files listed after -if's value are the batch, not unknown options.
    const auto [firstListed, endListed] = listedFiles(argc, argv);
    for (int i = firstListed; i < endListed; ++i) used[static_cast<size_t>(i)] = true;
    suggested.clear();
    for (int i = 1; i < argc; ++i) {
        if (used[i]) continue;
        if (const char* key = suggestKey(argv[i]); key != nullptr) {
            std::fprintf(stderr, "Unknown option %s is ignored; did you mean -%s?\n", argv[i], key);
            suggested.push_back(key);
        } else {
            std::fprintf(stderr, "Unknown option %s is ignored\n", argv[i]);
        }
        if (i + 1 < argc && !used[i + 1] && argv[i + 1][0] != '-') ++i;
    }
}

template <size_t Count>
bool isKey(const char* argument, const char* const (&keys)[Count])
{
    const char* rest = skipDashes(argument);
    for (const char* key : keys)
        if (equalsKey(rest, std::strlen(rest), key)) return true;
    return false;
}

// Refuses, with a message naming it, a key that takes a value but ends the
// command line: read left to right, each value key takes the next argument
// as its value, so a value that looks like a key is not taken for one.
bool refuseMissingValues(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!isKey(argv[i], kValueKeys)) continue;
        if (i + 1 < argc) {
            ++i;  // its value
        } else if (!isKey(argv[i], kFlagKeys)) {
            std::fprintf(stderr, "Option %s needs a value\n", argv[i]);
            return false;
        }
    }
    return true;
}

}  // namespace

std::string BaseOptions::suggestionFor(std::initializer_list<const char*> keys) const
{
    for (const char* suggestion : suggested_) {
        for (const char* key : keys)
            if (std::strcmp(suggestion, key) == 0) return std::string("; did you mean -") + key + "?";
    }
    return "";
}

void BaseOptions::setOutputPath(const char* path)
{
    OutputPath = path;
    // Only BMP stores blue first: the export writes the rows in that order
    // for it, and every other writer takes red first as exported.
    ConvertToBGR = hasExtension(OutputPath, ".bmp");
}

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
    // Values are kept as they are: a path may end in white space.
    out = lastValue(valuesOf(argc, argv, key), key);
    return out != nullptr;
}

bool BaseOptions::findUInt(int argc, char** argv, const char* key, uint32_t& out, uint32_t defaultValue,
                          uint32_t maximum)
{
    const std::vector<const char*> values = valuesOf(argc, argv, key);
    // Every occurrence must be a number of the option's range, the ones that do not win too.
    for (const char* value : values) {
        uint32_t number = 0;
        if (readNumber(value, maximum, number)) continue;
        std::fprintf(stderr, "Incorrect -%s option (-%s %s): a number from 0 to %u is expected\n", key, key, value,
                     static_cast<unsigned>(maximum));
        return false;
    }
    const char* value = lastValue(values, key);
    if (value == nullptr) {
        out = defaultValue;
        return true;
    }
    return readNumber(value, maximum, out);
}

bool BaseOptions::parse(int argc, char** argv)
{
    if (findFlag(argc, argv, "help") || argc == 1) {
        Help = true;
        return true;
    }
    Help = false;
    // The version is all that is asked for: no other option is needed or checked.
    Version = findFlag(argc, argv, "version");
    if (Version) return true;
    // Before any notice of the parse: -quiet silences them wherever it stands.
    Quiet = findFlag(argc, argv, "quiet");
    MultiProcess = findFlag(argc, argv, "multiprocess");
    Async = findFlag(argc, argv, "async");
    InputPath = nullptr;
    OutputPath = nullptr;

    if (!IgnoreInput) {
        if (!findValue(argc, argv, "i", InputPath) && !findValue(argc, argv, "if", InputPath)) {
            std::fprintf(stderr, "Input path parameter is not found%s\n", suggestionFor({"i", "if"}).c_str());
            return false;
        }
    }
    if (!IgnoreOutput) {
        if (!findValue(argc, argv, "o", OutputPath)) {
            std::fprintf(stderr, "Output file parameter is not found%s\n", suggestionFor({"o"}).c_str());
            return false;
        }
        setOutputPath(OutputPath);
    }

    // Every number is read before any is corrected: a value that is no number
    // of its option's range fails the parse.
    struct Number {
        const char* key;
        uint32_t BaseOptions::*field;
        uint32_t defaultValue;
        uint32_t maximum;
    };
    const Number numbers[] = {
        {"maxWidth", &BaseOptions::MaxWidth, 0, UINT32_MAX},
        {"maxHeight", &BaseOptions::MaxHeight, 0, UINT32_MAX},
        {"w", &BaseOptions::Width, 0, UINT32_MAX},
        {"h", &BaseOptions::Height, 0, UINT32_MAX},
        {"repeat", &BaseOptions::RepeatCount, 1, kMaxRepeatCount},
        {"thread", &BaseOptions::NumberOfThreads, 1, UINT32_MAX},
        {"threadR", &BaseOptions::NumberOfReaderThreads, 1, UINT32_MAX},
        {"threadW", &BaseOptions::NumberOfWriterThreads, 1, UINT32_MAX},
        {"bits", &BaseOptions::BitsPerChannel, 0, UINT32_MAX},
        // The device id is used as a signed 32-bit number.
        {"d", &BaseOptions::DeviceId, 0, INT32_MAX},
        {"b", &BaseOptions::BatchSize, 1, UINT32_MAX},
        {"queue", &BaseOptions::QueueSize, 16, UINT32_MAX},
    };
    for (const Number& number : numbers) {
        if (!findUInt(argc, argv, number.key, this->*number.field, number.defaultValue, number.maximum)) return false;
    }

    IsFolder = findFlag(argc, argv, "if");
    InputFiles.clear();
    if (const auto [first, end] = listedFiles(argc, argv); IsFolder && end - first > 1)
        InputFiles.assign(argv + first, argv + end);
    Recursive = findFlag(argc, argv, "recursive");
    if (Recursive && (!IsFolder || !InputFiles.empty())) {
        // A list the shell made holds no folder to walk.
        std::fputs(IsFolder ? "Option -recursive needs the mask in quotes, as in -if \"photos/*.jpg\"\n"
                            : "Option -recursive needs folder mode (-if <mask>)\n",
                   stderr);
        return false;
    }
    if (Width != 0 && MaxWidth < Width) MaxWidth = Width;
    if (Height != 0 && MaxHeight < Height) MaxHeight = Height;
    // Without maxima a folder's are read from its files' headers, which
    // headerless files do not have.
    auto headerless = [](const std::string& name) { return quor_io::isHeaderless(name); };
    const bool namesHeaderless = InputPath != nullptr && (headerless(InputPath) ||
                                                          std::any_of(InputFiles.begin(), InputFiles.end(), headerless));
    if (IsFolder && !IgnoreMaxDimension && (MaxWidth == 0 || MaxHeight == 0) && namesHeaderless) {
        std::fprintf(stderr, "maxWidth or maxHeight option was not set%s\n",
                     suggestionFor({"maxWidth", "maxHeight"}).c_str());
        return false;
    }

    auto atLeastOne = [](uint32_t& value) {
        if (value == 0) value = 1;
    };
    atLeastOne(RepeatCount);
    atLeastOne(NumberOfThreads);
    atLeastOne(NumberOfReaderThreads);
    atLeastOne(NumberOfWriterThreads);

    switch (BitsPerChannel) {
    case 8: case 10: case 12: case 14: case 16: case 32: break;
    default: BitsPerChannel = 8;
    }

    findValue(argc, argv, "lut", Lut);
    Exclusive = findFlag(argc, argv, "exclusive");
    Info = findFlag(argc, argv, "info");
    BenchmarkInfo = findFlag(argc, argv, "binfo");
    findValue(argc, argv, "log", LogFile);
    Discard = findFlag(argc, argv, "discard");

    if (BatchSize == 0) {
        // A notice of the report, which leaves standard output to a result written there.
        if (!Quiet)
            std::fputs("The specified batch size is invalid. Setting it to default.\n",
                       namesStandardOutput(OutputPath) ? stderr : stdout);
        BatchSize = 1;
    }
    if (QueueSize == 0) QueueSize = 16;
    Cpu = findFlag(argc, argv, "cpu");
    return true;
}

bool ResizerSampleOptions::parseFit(int argc, char** argv)
{
    OnlyShrink = findFlag(argc, argv, "onlyShrink");
    Fit = QUOR_FIT_STRETCH;
    const char* fit = nullptr;
    if (Help || !findValue(argc, argv, "fit", fit)) return true;
    const struct {
        const char* name;
        quorFit_t fit;
    } fits[] = {{"inside", QUOR_FIT_INSIDE}, {"cover", QUOR_FIT_COVER}, {"pad", QUOR_FIT_PAD}};
    for (const auto& known : fits)
        if (equalsKey(fit, std::strlen(fit), known.name)) Fit = known.fit;
    if (Fit == QUOR_FIT_STRETCH) {
        std::fprintf(stderr, "Incorrect -fit option (-fit %s): inside, cover or pad is expected\n", fit);
        return false;
    }
    if (OutputWidth == 0 || OutputHeight == 0) {
        std::fprintf(stderr, "Option -fit %s needs both -outputWidth and -outputHeight%s\n", fit,
                     suggestionFor({"outputWidth", "outputHeight"}).c_str());
        return false;
    }
    return true;
}

bool ResizerSampleOptions::parse(int argc, char** argv)
{
    reportUnknownOptions(argc, argv, suggested_);
    if (!refuseMissingValues(argc, argv)) return false;
    if (!BaseOptions::parse(argc, argv)) return false;
    // The help and the version are printed alone, whatever else the line holds.
    if (Version || Help) return true;

    // Checked even when help is asked for, but not without arguments; a
    // height alone gives the width from the aspect ratio.
    if (!findUInt(argc, argv, "outputWidth", OutputWidth)) return false;
    if (!findUInt(argc, argv, "outputHeight", OutputHeight)) return false;
    if (argc >= 2 && OutputWidth < QUOR_MIN_IMAGE_SIZE && !(OutputWidth == 0 && OutputHeight != 0)) {
        std::fprintf(stderr, "Unsupported output image width - %d. Minimum width is %d%s\n",
                     static_cast<int>(OutputWidth), QUOR_MIN_IMAGE_SIZE,
                     suggestionFor({"outputWidth", "outputHeight"}).c_str());
        return false;
    }
    if (!parseFit(argc, argv)) return false;
    if (!findUInt(argc, argv, "maxPixels", MaxPixels, kDefaultMaxPixels)) return false;
    HeightSet = OutputHeight != 0;
    ExactDecode = findFlag(argc, argv, "exactDecode");
    Lossless = findFlag(argc, argv, "lossless");
    Strip = findFlag(argc, argv, "strip");
    ToSrgb = findFlag(argc, argv, "toSRGB");
    BackgroundEnabled = false;

    const char* background = nullptr;
    if (findValue(argc, argv, "background", background)) {
        int channels[3] = {Background[0], Background[1], Background[2]};
        const int read = std::sscanf(background, "%d%*c%d%*c%d", &channels[0], &channels[1], &channels[2]);
        if (read == 1 || read == 3) {
            // Samples have at most 16 bits; the output's own range is checked per image.
            for (int c = 0; c < read; ++c) {
                if (channels[c] >= 0 && channels[c] <= UINT16_MAX) continue;
                std::fprintf(stderr, "Incorrect -background option (-background %s): %d is outside the range 0 to %d\n",
                             background, channels[c], UINT16_MAX);
                return false;
            }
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
        uint32_t value = 0;
        if (readNumber(quality, 100, value) && value >= 1) {
            Quality = value;
        } else {
            std::fprintf(stderr, "Incorrect -quality option (-quality %s): a number from 1 to 100 is expected; %u is used\n",
                         quality, static_cast<unsigned>(kDefaultJpegQuality));
        }
    }
    ShiftX = 0.0f;
    ShiftY = 0.0f;
    return true;
}

}  // namespace quor_app
