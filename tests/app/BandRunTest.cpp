// One image streamed in bands through the program: the same files and report
// as the whole image loaded first (QUOR_STREAM=0), on every file type that
// streams, and the same failure for a file cut short.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/ProgramFiles.h"
#include "support/ReadFile.h"

namespace {

using quor_test::ProgramResult;
using quor_test::pattern;
using quor_test::writePnm;

class BandRun : public quor_test::ProgramFolder {
protected:
    // Runs the program with the whole image loaded first, or streamed in bands.
    ProgramResult runWith(bool streamed, const std::vector<std::string>& arguments) const
    {
        if (!streamed) {
            EXPECT_EQ(setenv("QUOR_STREAM", "0", 1), 0);
        }
        ProgramResult result = run(arguments);
        unsetenv("QUOR_STREAM");
        return result;
    }

    // The PPM or PGM of the pattern saved by Pillow under name, with the save options (a Python dict).
    void convertWithPillow(const std::string& pnm, const std::string& name, const std::string& options = "{}") const
    {
        const char* script =
            "import sys\n"
            "from PIL import Image, ImageCms\n"
            "Image.open(sys.argv[1]).save(sys.argv[2], **eval(sys.argv[3]))\n";
        const ProgramResult result =
            quor_test::runProgram("/usr/bin/python3", {"-c", script, path(pnm), path(name), options});
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }

    // 16-bit samples of maxValue at most, big-endian in a P5 or P6 file.
    void writeDeepPnm(const std::string& name, uint32_t width, uint32_t height, uint32_t channels,
                      uint32_t maxValue) const
    {
        std::vector<uint8_t> bytes;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width * channels; ++x) {
                const uint32_t value = (x * 37 + y * 91 + (x * y) % 251) % (maxValue + 1);
                bytes.push_back(static_cast<uint8_t>(value >> 8));
                bytes.push_back(static_cast<uint8_t>(value));
            }
        quor_test::writeBytes(path(name),
                              std::string(channels == 1 ? "P5\n" : "P6\n") + std::to_string(width) + " " +
                                  std::to_string(height) + "\n" + std::to_string(maxValue) + "\n",
                              bytes);
    }
};

// The report without the figures that differ from run to run (times, memory).
std::string steadyLines(const std::string& report)
{
    std::istringstream in(report);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        // A transfer's time is kept as its line alone.
        if (line.find("transfer = ") != std::string::npos) line = line.substr(0, line.find('='));
        if (line.find("time") != std::string::npos || line.find("memory") != std::string::npos ||
            line.find("bandwidth") != std::string::npos)
            continue;
        kept += line + "\n";
    }
    return kept;
}

// The result rows the resize component of a trace was created for.
uint32_t maxDestinationHeight(const std::string& trace)
{
    const std::string field = "\tmax destination height: ";
    const size_t at = trace.find(field);
    return at == std::string::npos ? ~0u : static_cast<uint32_t>(std::stoul(trace.substr(at + field.size())));
}

TEST_F(BandRun, StreamedResultsAreTheWholeImagesFiles)
{
    writePnm(path("rgb.ppm"), pattern(1001, 757, 3));
    writePnm(path("gray.pgm"), pattern(803, 611, 1));
    writePnm(path("photo.ppm"), pattern(1600, 1203, 3));
    convertWithPillow("gray.pgm", "gray.png");
    convertWithPillow("rgb.ppm", "rgb.png");
    convertWithPillow("rgb.ppm", "profile.png",
                      "{'icc_profile': ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes()}");
    convertWithPillow("photo.ppm", "photo.jpg", "{'quality': 90}");
    convertWithPillow("gray.pgm", "gray.jpg");
    convertWithPillow("rgb.ppm", "rgb.tif", "{'compression': 'tiff_lzw'}");
    convertWithPillow("rgb.ppm", "rgb.bmp");
    convertWithPillow("gray.pgm", "gray.bmp");
    writeDeepPnm("deep.ppm", 617, 413, 3, 4095);
    writeDeepPnm("deepgray.ppm", 599, 431, 1, 65535);

    struct Case {
        const char* input;
        const char* output;
        const char* written;  // a gray ".ppm" result is written as ".pgm"
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"rgb.ppm", "o.ppm", "o.ppm", {"-outputWidth", "333", "-info"}},
        // A strong shrink: a few result rows a band.
        {"photo.ppm", "o.png", "o.png", {"-outputWidth", "80"}},
        // Enlarged: a few source rows a band.
        {"rgb.ppm", "o.png", "o.png", {"-outputWidth", "1200"}},
        {"gray.png", "o.jpg", "o.jpg", {"-outputWidth", "401"}},
        // Cropped across, and along: rows above and below the crop are read and dropped.
        {"rgb.png", "o.png", "o.png", {"-outputWidth", "640", "-outputHeight", "640", "-fit", "cover"}},
        {"gray.png", "o.png", "o.png", {"-outputWidth", "300", "-outputHeight", "100", "-fit", "cover"}},
        {"profile.png", "o.jpg", "o.jpg", {"-outputWidth", "500"}},
        {"rgb.tif", "o.png", "o.png", {"-outputWidth", "700"}},
        {"rgb.bmp", "o.jpg", "o.jpg", {"-outputWidth", "500"}},
        {"gray.bmp", "o.png", "o.png", {"-outputWidth", "1000"}},
        {"photo.jpg", "o.tif", "o.tif", {"-outputWidth", "800"}},
        // Decoded at a reduced size, and whole.
        {"photo.jpg", "o.png", "o.png", {"-outputWidth", "390"}},
        {"photo.jpg", "o.jpg", "o.jpg", {"-outputWidth", "390", "-exactDecode"}},
        {"gray.jpg", "o.ppm", "o.pgm", {"-outputWidth", "777", "-outputHeight", "555"}},
        // 12-bit samples scaled to PNG's 16 bits band by band, and kept in a PPM's maxval.
        {"deep.ppm", "o.png", "o.png", {"-outputWidth", "300"}},
        {"deep.ppm", "o.ppm", "o.ppm", {"-outputWidth", "300"}},
        {"deepgray.ppm", "o.ppm", "o.pgm", {"-outputWidth", "1000", "-strip"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"-i", c.input, "-o", c.output};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        std::string line;
        for (const std::string& argument : arguments) line += argument + " ";
        SCOPED_TRACE(line);

        const ProgramResult whole = runWith(false, arguments);
        ASSERT_EQ(whole.exitCode, 0) << whole.err;
        const std::string wholeFile = quor_test::readFile(path(c.written));
        std::filesystem::remove(path(c.written));
        arguments.insert(arguments.end(), {"-log", "trace.txt"});
        const ProgramResult streamed = runWith(true, arguments);
        ASSERT_EQ(streamed.exitCode, 0) << streamed.err;
        EXPECT_FALSE(wholeFile.empty());
        EXPECT_TRUE(quor_test::readFile(path(c.written)) == wholeFile);
        EXPECT_EQ(steadyLines(streamed.out), steadyLines(whole.out));
        EXPECT_EQ(streamed.err, whole.err);
        // The components hold a band, not the image.
        EXPECT_LE(maxDestinationHeight(quor_test::readFile(path("trace.txt"))), 64u);
    }
}

TEST_F(BandRun, AFileCutShortFailsAsWholeAndLeavesNoResult)
{
    writePnm(path("photo.ppm"), pattern(1200, 900, 3));
    convertWithPillow("photo.ppm", "photo.png");
    convertWithPillow("photo.ppm", "photo.jpg", "{'quality': 95}");
    convertWithPillow("photo.ppm", "photo.bmp");
    for (const std::string type : {"png", "jpg", "ppm", "bmp"}) {
        SCOPED_TRACE(type);
        // Cut where the decoder is well into the rows.
        const std::string bytes = quor_test::readFile(path("photo." + type));
        quor_test::writeBytes(path("cut." + type), bytes.substr(0, bytes.size() * 3 / 5), {});
        const std::vector<std::string> arguments = {"-i", "cut." + type, "-o", "o." + type, "-outputWidth", "1100"};
        const ProgramResult whole = runWith(false, arguments);
        const ProgramResult streamed = runWith(true, arguments);
        EXPECT_NE(whole.exitCode, 0);
        EXPECT_EQ(streamed.exitCode, whole.exitCode);
        EXPECT_NE(streamed.err.find("cut." + type + " is damaged or truncated"), std::string::npos) << streamed.err;
        EXPECT_EQ(streamed.err, whole.err);
        // Neither the result nor its temporary file is left.
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            EXPECT_EQ(entry.path().filename().string().rfind("o.", 0), std::string::npos) << entry.path();
    }
}

}  // namespace
