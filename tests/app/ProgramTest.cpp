// The program's command-line behaviour, checked on the built binary.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/ProgramFiles.h"
#include "support/RunProgram.h"

namespace {

const std::string kHelp =
    "Image resize for " QUOR_PRODUCT_NAME "\n"
    "Compiled for Linux [x64]\n"
    "\n"
    "Hardware Requirements\n"
    " - NVIDIA GeForce / Quadro / Tesla GPU with Compute Capability >= 5.0, NVIDIA drivers 528.02 or later."
    " For the latest NVIDIA drivers visit https://www.nvidia.com/Download/index.aspx\n"
    "\n"
    "\n"
    "Supported parameters\n"
    " -i <file> - input file in BMP/PGM/PPM/TIFF formats.\n"
    " -o <file> - output file in BMP/PGM/PPM/TIFF formats, must be the same as input file extension.\n"
    " -outputWidth <width> - output image width in pixels.\n"
    " -outputHeight <width> - output image height in pixels.\n"
    " -d <device ID> - GPU device ID to work, default is 0.\n"
    " -info - time / performance output is on, default is off.\n"
    "\n"
    "Command line for image resize:\n"
    "quor_resize -i <input image> -o <output image> -outputWidth <width> -d <device ID> -info\n"
    "\n"
    "Example of command line for image resize on GPU:\n"
    "\tquor_resize -i test.ppm -o final.ppm -outputWidth 1024 -d 0 -info\n"
    "\tquor_resize -i test.ppm -o final.ppm -outputWidth 1024 -outputHeight 1024 -d 0 -info\n";

// The device report printed once the command line is accepted; the figures
// depend on the machine.
void expectDeviceReport(const std::string& out)
{
    const std::regex report("Processing unit: .+ \\(device id = 0\\)\n"
                            "Available GPU memory size: [0-9]+\\.[0-9]{2} GB\n"
                            "PCI-Express bandwidth test \\(host to device\\): [0-9]+ MByte/s\n\n");
    EXPECT_TRUE(std::regex_match(out, report)) << out;
}

}  // namespace

TEST(Program, CommandLineRefusalsAndHelp)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"no arguments", {}, 0, kHelp, ""},
        {"help", {"-help"}, 0, kHelp, "Unsupported output image width - 0. Minimum width is 32\n"},
        {"help with a width", {"-help", "-outputWidth", "64"}, 0, kHelp, ""},
        {"missing output", {"-i", "a.ppm", "-outputWidth", "64"}, 1, kHelp, "Output file parameter is not found\n"},
        {"missing input", {"-o", "a.ppm", "-outputWidth", "64"}, 1, kHelp, "Input path parameter is not found\n"},
        {"width below 32", {"-i", "a.ppm", "-o", "b.ppm", "-outputWidth", "31"}, 1, kHelp,
         "Unsupported output image width - 31. Minimum width is 32\n"},
        {"folder without maxima", {"-if", "*.ppm", "-o", "b.ppm", "-outputWidth", "64"}, 1, kHelp,
         "maxWidth or maxHeight option was not set\n"},
        {"pgm input refused", {"-i", "x.pgm", "-o", "y.ppm", "-outputWidth", "64"}, 255, "report",
         "Input file has unappropriate format.\nShould be ppm/bmp/tiff.\n"},
        {"raw input refused", {"-i", "x.raw", "-o", "y.bmp", "-outputWidth", "64"}, 255, "report",
         "Input file has unappropriate format.\nShould be ppm/bmp/tiff.\n"},
        {"png output refused", {"-i", "x.ppm", "-o", "y.png", "-outputWidth", "64"}, 255, "report",
         "Output file has unappropriate format.\nShould be ppm/bmp/tiff.\n"},
        {"device beyond the installed ones", {"-i", "x.jpg", "-o", "y.ppm", "-outputWidth", "64", "-d", "5"}, 255,
         "report", "Device id 5 is not found. Set to default\nInput file has unappropriate format.\nShould be ppm/bmp/tiff.\n"},
        {"device id -1 is not a device", {"-i", "x.ppm", "-o", "y.ppm", "-outputWidth", "64", "-d", "-1"}, 1, "",
         "invalid device ordinal\nIncompatible device or no CUDA-capable devices present\n"},
        {"both refused", {"-i", "x.jpg", "-o", "y.png", "-outputWidth", "64"}, 255, "report",
         "Input and output file has unappropriate format.\nInput and output files should be ppm/bmp/tiff.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const quor_test::ProgramResult result = quor_test::runProgram(QUOR_RESIZE_BINARY, c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        if (c.out == "report") {
            expectDeviceReport(result.out);
        } else {
            EXPECT_EQ(result.out, c.out);
        }
        EXPECT_EQ(result.err, c.err);
    }
}

using ProgramRun = quor_test::ProgramFolder;

// A failed run ends with one line that names the image, the step, the status
// and the reason, after the messages of the step that failed; a run that
// succeeds writes nothing of the kind.
TEST_F(ProgramRun, FailedRunsEndWithWhereAndWhy)
{
    quor_test::writePnm(path("small.ppm"), quor_test::pattern(64, 48, 3));
    quor_test::writePnm(path("narrow.ppm"), quor_test::pattern(20, 600, 1));
    quor_test::writeBytes(path("corrupt.ppm"), "P6\n100 100\n255\n", {1, 2, 3});
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"output below the minimum", {"-i", "small.ppm", "-o", "out.ppm", "-outputWidth", "32"},
         "Run failed at the components step for small.ppm: QUOR_INVALID_VALUE "
         "(output height 24 is below the minimum of 32)\n"},
        {"input below the minimum", {"-i", "narrow.ppm", "-o", "out.ppm", "-outputWidth", "32"},
         "Run failed at the components step for narrow.ppm: QUOR_INVALID_VALUE "
         "(input width 20 is below the minimum of 32)\n"},
        {"missing file", {"-i", "absent.ppm", "-o", "out.ppm", "-outputWidth", "32"},
         "Can not open input file\nInput image file absent.ppm has not been found!\n"
         "Run failed at the load step for absent.ppm: QUOR_IO_ERROR (the file does not exist)\n"},
        {"corrupt file", {"-i", "corrupt.ppm", "-o", "out.ppm", "-outputWidth", "32"},
         "Input file has unappropriate format\nInput image file corrupt.ppm has not been found!\n"
         "Run failed at the load step for corrupt.ppm: QUOR_IO_ERROR (the file is not a valid image of its type)\n"},
        {"output folder missing", {"-i", "small.ppm", "-o", "absent/out.ppm", "-outputWidth", "48"},
         "Could not save to file\n"
         "Run failed at the save step for small.ppm: QUOR_IO_ERROR (the folder absent does not exist)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const quor_test::ProgramResult result = run(c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_FALSE(exists("out.ppm"));
    }

    const quor_test::ProgramResult success = run({"-i", "small.ppm", "-o", "out.ppm", "-outputWidth", "48"});
    EXPECT_EQ(success.exitCode, 0);
    EXPECT_EQ(success.err, "");
    EXPECT_TRUE(exists("out.ppm"));
}
