// The command-line option records of the program.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "imageio/ImageFile.h"
#include "quorsdk.h"

namespace quor_app {

// General option record: also holds keys this program parses but does not act
// on. Text fields point into the argument vector; nothing is copied.
class BaseOptions {
public:
    virtual ~BaseOptions() = default;
    // True when the program may go on (help included, see Help); false when a
    // required option is missing or invalid, after a message on stderr.
    virtual bool parse(int argc, char** argv);

    const char* InputPath = nullptr;
    const char* OutputPath = nullptr;
    // Where the standard streams put files of their own in those paths' place:
    // the names the command line gave ("-", "png:-"), which messages show.
    const char* InputShown = nullptr;
    const char* OutputShown = nullptr;
    bool IsFolder = false;
    // Folder mode: the names given after -if when there are several (a mask
    // the shell expanded), the batch in their order; empty: InputPath is a mask.
    std::vector<std::string> InputFiles;
    bool Recursive = false;  // flag recursive: folder mode walks the subfolders of the mask's folder too
    bool Async = false;
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t BitsPerChannel = 0;
    const char* Lut = nullptr;
    bool Info = false;
    bool Quiet = false;  // flag quiet: no report on stdout; warnings and failures still on stderr
    bool BenchmarkInfo = false;
    bool Help = false;
    bool Version = false;  // flag version: print the version and executor, nothing else
    bool ConvertToBGR = false;
    bool Exclusive = false;
    uint32_t DeviceId = 0;
    uint32_t MaxWidth = 0;
    uint32_t MaxHeight = 0;
    uint32_t RepeatCount = 0;
    uint32_t NumberOfThreads = 1;
    uint32_t NumberOfReaderThreads = 1;
    uint32_t NumberOfWriterThreads = 1;
    bool MultiProcess = false;
    const char* LogFile = nullptr;
    bool IgnoreInput = false;
    bool IgnoreOutput = false;
    bool IgnoreMaxDimension = false;
    bool Discard = false;
    uint32_t BatchSize = 1;
    uint32_t QueueSize = 16;
    bool Cpu = false;

    // Sets the output name and the pixel order its type takes best.
    void setOutputPath(const char* path);

    // Lookups over argv[1..argc-1]; see Options.cpp for the matching rules.
    static bool findFlag(int argc, char** argv, const char* key);
    static bool findValue(int argc, char** argv, const char* key, const char*& out);
    // Stores the key's number in out, or defaultValue when the key has no
    // value. False, after a message on stderr naming the key, when the value is
    // not a whole decimal number from 0 to maximum.
    static bool findUInt(int argc, char** argv, const char* key, uint32_t& out, uint32_t defaultValue = 0,
                         uint32_t maximum = UINT32_MAX);

protected:
    // "; did you mean -key?" when an unknown argument was taken for one of
    // keys, for the failure line of a value that is missing; "" otherwise.
    std::string suggestionFor(std::initializer_list<const char*> keys) const;

    // The known keys suggested for the unknown arguments of the last parse.
    std::vector<const char*> suggested_;
};

// The known key nearest to an option's key (dashes and any '=' part left
// out, letter case ignored) within two edits, and with fewer edits than the
// key has letters; the first of the key table on a tie; null when none is,
// and for an argument without a dash.
const char* suggestKey(const char* argument);

// Most repetitions per image that -repeat accepts.
constexpr uint32_t kMaxRepeatCount = 100000;

// The options of the resize program.
class ResizerSampleOptions : public virtual BaseOptions {
public:
    bool parse(int argc, char** argv) override;

    uint32_t OutputWidth = 0;
    uint32_t OutputHeight = 0;
    bool HeightSet = false;
    float ShiftX = 0.0f;
    float ShiftY = 0.0f;
    uint16_t Background[3] = {0, 0, 0};
    bool BackgroundEnabled = false;
    quorFit_t Fit = QUOR_FIT_STRETCH;  // key fit: inside, cover or pad; needs both output sizes
    bool OnlyShrink = false;           // flag onlyShrink: an image inside the output size keeps its size
    uint32_t Quality = kDefaultJpegQuality;  // key quality: JPEG output quality, 1 to 100
    uint32_t MaxPixels = kDefaultMaxPixels;  // key maxPixels: the largest image read, in pixels; 0: any
    bool Lossless = false;     // key lossless: WebP results written lossless
    bool ExactDecode = false;  // key exactDecode: JPEG and WebP images decoded whole, never at a reduced size
    bool Strip = false;        // key strip: results carry no colour profile and no Exif block
    bool ToSrgb = false;       // key toSRGB: pixels converted from their colour profile to sRGB when read

    static constexpr uint32_t kDefaultJpegQuality = 90;
    static constexpr uint32_t kDefaultMaxPixels = quor_io::kDefaultMaxPixels;

private:
    // Fit and OnlyShrink; false, after a message, for an unknown fit or one
    // without both output sizes.
    bool parseFit(int argc, char** argv);
};

// Writes the help text to stdout.
void printHelp();

}  // namespace quor_app
