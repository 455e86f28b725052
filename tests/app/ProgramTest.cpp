// The program's command-line behaviour, checked on the built binary.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/ImageBytes.h"
#include "support/KernelDevice.h"
#include "support/ProgramFiles.h"
#include "support/ReadFile.h"
#include "support/RunProgram.h"
#include "quorsdk.h"

namespace {

// The exact help text, compared byte for byte, so any change to the program's help wording, option
// order or spacing must be copied here. It is expected on stdout after a successful -help (exit
// code 0) and after most refusals of the command line (exit code 1), where the reason goes to
// stderr instead.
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
    "Input and output\n"
    " -i <file> - input image, read by its content: PNG, JPEG, TIFF, BMP, PGM/PPM (8 or 16 bits), WebP, GIF,"
    " AVIF, HEIC/HEIF; the name must end in .png, .jpg, .jpeg, .tif, .tiff, .bmp, .ppm, .ppm16, .webp, .gif, .avif,"
    " .heic or .heif.\n"
    " -o <file> - output image, its type from its extension: .png, .jpg, .jpeg, .tif, .tiff, .bmp, .ppm, .webp or"
    " .avif (gray results are written as PGM).\n"
    " -i - - read the image from the standard input, its type from its content.\n"
    " -o - - write the result to the standard output in the input's type; -o png:- (jpg:, tif:, bmp:, ppm:, ...)"
    " in the type named. The report then goes to the error stream.\n"
    " -quality <1-100> - JPEG, lossy WebP and AVIF output quality, default is 90.\n"
    " -lossless - write WebP results lossless.\n"
    " -exactDecode - decode JPEG and WebP images whole; by default one with a small result is decoded at 1/2, 1/4 or 1/8.\n"
    " -maxPixels <n> - largest image read, in pixels, default is 250000000; 0 for no limit.\n"
    "Size and fit\n"
    " -outputWidth <width> - output image width in pixels.\n"
    " -outputHeight <height> - output image height in pixels; given alone, the width keeps the aspect ratio.\n"
    " -fit <inside|cover|pad> - with -outputWidth and -outputHeight: fit inside that size keeping the aspect ratio,"
    " cover it and crop the centre, or fit inside and pad to it with the background.\n"
    " -onlyShrink - an image already within the output size keeps its size and pixels.\n"
    " -background <r,g,b> - in the output's sample range: the background of -fit pad, default is 0,0,0, and the"
    " colour images with alpha are flattened onto for BMP, PGM/PPM and JPEG results, default is white.\n"
    "Colour and metadata\n"
    " -strip - write no colour profile and no Exif metadata; by default JPEG, PNG, TIFF and WebP results keep them.\n"
    " -toSRGB - convert the pixels from the embedded colour profile to sRGB and write no profile (reads CMYK JPEG).\n"
    "Folder mode\n"
    " -if <mask> - every file that matches the mask ('*' and '?' in its last part, letters in any case), or the"
    " files listed after it, instead of -i; -o is then a name pattern whose '*' becomes each image's position and"
    " '%s' its file name without the extension.\n"
    " -recursive - with a mask in quotes: walk the subfolders of its folder too (hidden folders and links to"
    " folders left out); '%s' then keeps each image's folders below the mask's, so -o \"thumbs/%s.jpg\" mirrors the"
    " tree, making the folders it needs.\n"
    " -maxWidth <width> -maxHeight <height> - the largest image of the folder, in pixels; without them, the largest"
    " sizes its files' headers give.\n"
    "Device, timing and report\n"
    " -d <device ID> - GPU device ID to work, default is 0.\n"
    " -info - time / performance output is on, default is off.\n"
    " -repeat <n> - resize every image n times, for timing; default is 1.\n"
    " -log <file> - write a trace of every SDK call to the file.\n"
    " -quiet - print nothing on success; warnings and failures still go to the error stream.\n"
    " -version - print the version and the executor, and end.\n"
    " -help - print this help, and end.\n"
    "\n"
    "Command line for image resize:\n"
    "quor_resize -i <input image> -o <output image> -outputWidth <width> -d <device ID> -info\n"
    "\n"
    "Example of command line for image resize on GPU:\n"
    "\tquor_resize -i test.ppm -o final.ppm -outputWidth 1024 -d 0 -info\n"
    "\tquor_resize -i test.ppm -o final.ppm -outputWidth 1024 -outputHeight 1024 -d 0 -info\n"
    "\tquor_resize -i test.ppm -o thumb.ppm -outputWidth 256 -outputHeight 256 -fit cover\n";

// The device report printed once the command line is accepted; the figures
// depend on the machine. The CUDA build without a usable GPU first says that
// it runs on the CPU.
void expectDeviceReport(const std::string& out)
{
#if defined(QUOR_CUDA)
    // The run counts as being on the CPU when the support helper returns a non-empty string, and
    // the expected report then starts with the fallback line.
    const bool onCpu = !quor_test::kernelDeviceMissing().empty();
#else
    // The host build is never expected to print the fallback line, so the pattern starts straight
    // at the report.
    const bool onCpu = false;
#endif
    // The parentheses are escaped because this line becomes part of a regular expression. An empty
    // string adds nothing to the pattern.
    const std::string fallback = onCpu ? "No CUDA device found: running on the CPU \\(native executor\\)\n" : "";
    // regex_match needs the whole of stdout to fit the pattern: the optional fallback line, three
    // lines whose device name and figures vary per machine, and a closing blank line. Anything
    // else on stdout fails the check. For example "Available GPU memory size: 7.79 GB" fits, but
    // "7.8 GB" does not, because exactly two decimals are required.
    const std::regex report(fallback +
                            "Processing unit: .+ \\(device id = 0\\)\n"
                            "Available GPU memory size: [0-9]+\\.[0-9]{2} GB\n"
                            "PCI-Express bandwidth test \\(host to device\\): [0-9]+ MByte/s\n\n");
    // The printed output is streamed into the failure message, so a mismatch shows what the
    // program actually wrote.
    EXPECT_TRUE(std::regex_match(out, report)) << out;
}

}  // namespace

// Each case compares the exit code and both streams exactly. Exit code 1 with the help on stdout
// marks a command line refused while it is parsed. Exit code 255 with the device report marks one
// accepted far enough to print the report, and then refused on an input or output type named by
// its extension.
TEST(Program, CommandLineRefusalsAndHelp)
{
    // One run of the binary: a label for the trace, the arguments after the binary's name, and the
    // expected exit code and streams. out holds the literal word "report" when only the shape of
    // the device report can be checked.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        std::string err;
    };
    // An out-of-range device such as -d 5 is only warned about and reset, so that run still
    // reaches the type check of x.psd. By contrast, -d 4294967296 is one past the 32-bit range and
    // is refused outright. A value such as 64abc is refused rather than read as 64. The mistyped
    // -outputWidht leaves the width at 0, so the width check fails too and repeats the suggestion.
    const Case cases[] = {
        {"no arguments", {}, 0, kHelp, ""},
        {"help alone", {"-help"}, 0, kHelp, ""},
        {"help with a width", {"-help", "-outputWidth", "64"}, 0, kHelp, ""},
        {"missing output", {"-i", "a.ppm", "-outputWidth", "64"}, 1, kHelp, "Output file parameter is not found\n"},
        {"missing input", {"-o", "a.ppm", "-outputWidth", "64"}, 1, kHelp, "Input path parameter is not found\n"},
        {"width 0", {"-i", "a.ppm", "-o", "b.ppm", "-outputWidth", "0"}, 1, kHelp,
         "Unsupported output image width - 0. Minimum width is 1\n"},
        {"raw folder without maxima", {"-if", "*.raw", "-o", "b.ppm", "-outputWidth", "64"}, 1, kHelp,
         "maxWidth or maxHeight option was not set\n"},
        {"pgm input refused", {"-i", "x.pgm", "-o", "y.ppm", "-outputWidth", "64"}, 255, "report",
         "Input file has unappropriate format.\nShould be bmp/ppm/ppm16/tif/tiff/png/jpg/jpeg/webp/gif/avif/heic/heif.\n"},
        {"raw input refused", {"-i", "x.raw", "-o", "y.bmp", "-outputWidth", "64"}, 255, "report",
         "Input file has unappropriate format.\nShould be bmp/ppm/ppm16/tif/tiff/png/jpg/jpeg/webp/gif/avif/heic/heif.\n"},
        {"gif output refused", {"-i", "x.ppm", "-o", "y.gif", "-outputWidth", "64"}, 255, "report",
         "Output file has unappropriate format.\nShould be bmp/ppm/tif/tiff/png/jpg/jpeg/webp/avif.\n"},
        {"device beyond the installed ones", {"-i", "x.psd", "-o", "y.ppm", "-outputWidth", "64", "-d", "5"}, 255,
         "report", "Device id 5 is not found. Set to default\nInput file has unappropriate format.\nShould be bmp/ppm/ppm16/tif/tiff/png/jpg/jpeg/webp/gif/avif/heic/heif.\n"},
        {"device id -1 is refused", {"-i", "x.ppm", "-o", "y.ppm", "-outputWidth", "64", "-d", "-1"}, 1, kHelp,
         "Incorrect -d option (-d -1): a number from 0 to 2147483647 is expected\n"},
        {"device id past 32 bits is refused", {"-i", "x.ppm", "-o", "y.ppm", "-outputWidth", "64", "-d", "4294967296"},
         1, kHelp, "Incorrect -d option (-d 4294967296): a number from 0 to 2147483647 is expected\n"},
        {"negative repeat count is refused", {"-i", "x.ppm", "-o", "y.ppm", "-outputWidth", "64", "-repeat", "-1"}, 1,
         kHelp, "Incorrect -repeat option (-repeat -1): a number from 0 to 100000 is expected\n"},
        {"absurd repeat count is refused",
         {"-i", "x.ppm", "-o", "y.ppm", "-outputWidth", "64", "-repeat", "4294967295"}, 1, kHelp,
         "Incorrect -repeat option (-repeat 4294967295): a number from 0 to 100000 is expected\n"},
        {"width past 32 bits is refused", {"-i", "x.ppm", "-o", "y.ppm", "-outputWidth", "4294967360"}, 1, kHelp,
         "Incorrect -outputWidth option (-outputWidth 4294967360): a number from 0 to 4294967295 is expected\n"},
        {"width with trailing letters is refused", {"-i", "x.ppm", "-o", "y.ppm", "-outputWidth", "64abc"}, 1, kHelp,
         "Incorrect -outputWidth option (-outputWidth 64abc): a number from 0 to 4294967295 is expected\n"},
        {"unknown option named, the program goes on", {"-i", "x.psd", "-o", "y.ppm", "-outputWidth", "64", "-bogus", "3"},
         255, "report", "Unknown option -bogus is ignored\nInput file has unappropriate format.\nShould be bmp/ppm/ppm16/tif/tiff/png/jpg/jpeg/webp/gif/avif/heic/heif.\n"},
        {"a mistyped key is named with the nearest one, and again when its value is missing",
         {"-i", "x.ppm", "-o", "y.ppm", "-outputWidht", "64"}, 1, kHelp,
         "Unknown option -outputWidht is ignored; did you mean -outputWidth?\n"
         "Unsupported output image width - 0. Minimum width is 1; did you mean -outputWidth?\n"},
        {"both refused", {"-i", "x.psd", "-o", "y.gif", "-outputWidth", "64"}, 255, "report",
         "Input and output file has unappropriate format.\nInput and output files should be bmp/ppm/tif/tiff/png/jpg/jpeg/webp/avif.\n"},
    };
    for (const Case& c : cases) {
        // Every case runs through the same expectations, so the trace adds the case's label to
        // each failure.
        SCOPED_TRACE(c.what);
        const quor_test::ProgramResult result = quor_test::runProgram(QUOR_RESIZE_BINARY, c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        // The sentinel "report" switches from an exact comparison to the pattern check, because
        // the report's figures differ between machines.
        if (c.out == "report") {
            expectDeviceReport(result.out);
        } else {
            EXPECT_EQ(result.out, c.out);
        }
        // stderr is compared exactly in every case, including the empty string expected for the
        // help runs.
        EXPECT_EQ(result.err, c.err);
    }
}

#if !defined(QUOR_CUDA)
// The host build's executor comes from QUOR_HOST_BACKEND: a value that names
// none stops the program before anything else, even the help text.
TEST(Program, HostBackendChoice)
{
    // value is the text given to QUOR_HOST_BACKEND, and the rest is what the run must print and
    // return.
    struct Case {
        const char* value;
        int exitCode;
        std::string out;
        std::string err;
    };
    // The value is matched by letter case: "Native" is refused while "native" is accepted. An
    // empty value is accepted as well and leads to the normal help.
    const Case cases[] = {
        {"native", 0, kHelp, ""},
        {"engine", 0, kHelp, ""},
        {"", 0, kHelp, ""},
        {"gpu", 1, "", "QUOR_HOST_BACKEND=gpu is not a backend: use native or engine\n"},
        {"Native", 1, "", "QUOR_HOST_BACKEND=Native is not a backend: use native or engine\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("QUOR_HOST_BACKEND=") + c.value);
        // The overwrite flag 1 replaces the value left by the previous case. If setenv fails, the
        // test stops rather than running with a stale value.
        ASSERT_EQ(setenv("QUOR_HOST_BACKEND", c.value, 1), 0);
        const quor_test::ProgramResult result =
            quor_test::runProgram(QUOR_RESIZE_BINARY, {"-help", "-outputWidth", "64"});
        // The variable is removed after each run, so later tests in this process start without it.
        unsetenv("QUOR_HOST_BACKEND");
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}
#endif

// -version names the SDK's version and the executor the start-up chose, and
// nothing else: no device report, no check of the other options.
TEST(Program, VersionNamesTheSdkAndItsExecutor)
{
    // The expected text is built from the SDK header's version macros. For example, major 1, minor
    // 4 and patch 0 give "quor_resize 1.4.0".
    const std::string version = "quor_resize " + std::to_string(QUOR_VERSION_MAJOR) + "." +
                                std::to_string(QUOR_VERSION_MINOR) + "." + std::to_string(QUOR_VERSION_PATCH);
#if defined(QUOR_CUDA)
    // The CUDA build may name either executor, depending on the machine, so a pattern takes the
    // place of an exact string.
    const quor_test::ProgramResult result = quor_test::runProgram(QUOR_RESIZE_BINARY, {"-version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(std::regex_match(result.out, std::regex(version + " \\((cuda|native) executor\\)\n"))) << result.out;
    EXPECT_EQ(result.err, "");
#else
    // In the host build the executor is forced through the environment, so its name can be checked
    // exactly.
    for (const char* executor : {"native", "engine"}) {
        SCOPED_TRACE(executor);
        ASSERT_EQ(setenv("QUOR_HOST_BACKEND", executor, 1), 0);
        // The second argument list shows that the option is matched with a doubled dash and in any
        // letter case. It also shows that -version ends the program before the absent -i file is
        // looked at.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"-version"}, std::vector<std::string>{"--VERSION", "-i", "absent.ppm"}}) {
            const quor_test::ProgramResult result = quor_test::runProgram(QUOR_RESIZE_BINARY, args);
            EXPECT_EQ(result.exitCode, 0);
            EXPECT_EQ(result.out, version + " (" + executor + " executor)\n");
            EXPECT_EQ(result.err, "");
        }
        // The variable is removed once both argument lists have run with this executor.
        unsetenv("QUOR_HOST_BACKEND");
    }
#endif
}

namespace {

// A folder of the program's own files, for the cases where one of them could
// be written over.
class ProgramFiles : public testing::Test {
protected:
    // Each test gets its own uniquely named folder under gtest's temporary folder. It holds the
    // input c.ppm, two folder-mode inputs in d/, an empty o/ for outputs, a symbolic link link.txt
    // to c.ppm and a hard link hard.ppm sharing c.ppm's data. This lets the refusals be checked
    // against several ways of naming the same file.
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "quor_files_XXXXXX";
        // mkdtemp rewrites the trailing XXXXXX inside the string's own buffer, so pattern holds
        // the created folder's name afterwards. If it returns null, the test stops here.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern + "/";
        std::filesystem::create_directory(dir_ + "d");
        std::filesystem::create_directory(dir_ + "o");
        writePpm("c.ppm", 0);
        writePpm("d/1.ppm", 1);
        writePpm("d/2.ppm", 2);
        // The link target is relative, so it resolves against the folder holding the link, where
        // c.ppm lives.
        std::filesystem::create_symlink("c.ppm", dir_ + "link.txt");
        std::filesystem::create_hard_link(dir_ + "c.ppm", dir_ + "hard.ppm");
    }
    // The folder is removed with everything the runs wrote into it, links included.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // A 64 x 64 colour PPM.
    void writePpm(const std::string& name, uint32_t seed) const
    {
        // The seed is passed to patternBytes for each file. The 64 * 64 * 3 = 12288 bytes are one
        // byte per sample, which matches the maxval of 255 in the header.
        const std::vector<uint8_t> samples = quor_test::patternBytes(64 * 64 * 3, seed);
        std::ofstream out(dir_ + name, std::ios::binary);
        // The stream is opened in binary mode, so no newline translation changes the byte count
        // the header promises.
        out << "P6\n64 64\n255\n";
        out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
    }

    // Every entry of the folder with its contents (a link with its target).
    std::map<std::string, std::string> snapshot() const
    {
        // Entries are keyed by their path relative to the folder, such as "d/1.ppm". Two snapshots
        // are equal only if the same entries exist with the same contents.
        std::map<std::string, std::string> entries;
        // recursive_directory_iterator does not follow directory links by default, and link.txt
        // points to a file, so each entry is listed once.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
            const std::string name = entry.path().lexically_relative(dir_).string();
            // The link is checked first because is_symlink looks at the link itself.
            // is_regular_file would follow it to c.ppm and record the target's bytes instead.
            if (entry.is_symlink()) {
                entries[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
            } else if (entry.is_regular_file()) {
                // Comparing whole contents catches a file rewritten under the same name and size.
                entries[name] = quor_test::readFile(entry.path().string());
            } else {
                // A folder counts only by its presence, since the files inside it appear as
                // entries of their own.
                entries[name] = "folder";
            }
        }
        return entries;
    }

    quor_test::ProgramResult run(const std::vector<std::string>& arguments) const
    {
        // The folder is passed to runProgram along with the arguments, so the relative names in
        // the cases point into it.
        return quor_test::runProgram(QUOR_RESIZE_BINARY, arguments, dir_);
    }

    // The value ends in '/', so names are appended directly, as in dir_ + "c.ppm".
    std::string dir_;
};

}  // namespace

// A run that would write over one of its own files, whatever the spelling of
// the names, is refused before anything is opened: exit code 1, no file
// written, created or changed.
TEST_F(ProgramFiles, RunsThatWouldWriteOverTheirOwnFilesAreRefused)
{
    // A valid single-image command line, which each case extends with a clashing option.
    const std::vector<std::string> single = {"-i", "c.ppm", "-o", "out.ppm", "-outputWidth", "32"};
    // The folder cases give the maxima explicitly, on top of the output width.
    const std::vector<std::string> folder = {"-maxWidth", "64", "-maxHeight", "64", "-outputWidth", "32"};
    // words is taken by value, so each call returns a fresh list and the base lines stay unchanged
    // for the next case.
    auto with = [](std::vector<std::string> words, const std::vector<std::string>& extra) {
        words.insert(words.end(), extra.begin(), extra.end());
        return words;
    };
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"log over the input", with(single, {"-log", "c.ppm"}), "Log file c.ppm would overwrite input file c.ppm\n"},
        {"log through a link to the input", with(single, {"-log", "link.txt"}),
         "Log file link.txt would overwrite input file c.ppm\n"},
        {"log over a hard link of the input", with(single, {"-log", "hard.ppm"}),
         "Log file hard.ppm would overwrite input file c.ppm\n"},
        {"log where the output will be", with(single, {"-log", "o/../out.ppm"}),
         "Log file o/../out.ppm and output file out.ppm are the same file\n"},
        {"log where a gray output will be saved", with(single, {"-log", "out.pgm"}),
         "Log file out.pgm and output file out.pgm are the same file\n"},
        {"folder output without a star", with({"-if", "d/*.ppm", "-o", "d/out.ppm"}, folder),
         "Output name pattern d/out.ppm should contain '*' in folder mode\n"},
        {"folder output over an input", with({"-if", "d/*.ppm", "-o", "d/*.ppm"}, folder),
         "Output file d/1.ppm would overwrite input file d/1.ppm\n"},
        {"folder output over an input, spelt otherwise", with({"-if", "d/*.ppm", "-o", "o/../d/*.ppm"}, folder),
         "Output file o/../d/1.ppm would overwrite input file d/1.ppm\n"},
        {"log over an input of the folder", with({"-if", "d/*.ppm", "-o", "o/*.ppm", "-log", "d/2.ppm"}, folder),
         "Log file d/2.ppm would overwrite input file d/2.ppm\n"},
        {"log where an output of the folder will be",
         with({"-if", "d/*.ppm", "-o", "o/*.ppm", "-log", "o/1.ppm"}, folder),
         "Log file o/1.ppm and output file o/1.ppm are the same file\n"},
    };
    // One snapshot is taken before the loop, because each refused run must leave the folder
    // exactly as it was.
    const std::map<std::string, std::string> before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const quor_test::ProgramResult result = run(c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        // The equality check also catches an empty log file or output file created before the
        // refusal.
        EXPECT_TRUE(snapshot() == before);
    }

    // Outputs and a trace of their own: the batch runs and the inputs stay as they were.
    const quor_test::ProgramResult result =
        run(with({"-if", "d/*.ppm", "-o", "o/*.ppm", "-log", "trace.txt"}, folder));
    // The batch with a log of its own must succeed. This shows that the refusals above come from
    // the clashes and not from the folder command line itself.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::map<std::string, std::string> after = snapshot();
    // Every entry of the first snapshot is compared, so inputs and links stay unchanged. at()
    // throws if one of them disappeared.
    for (const auto& [name, contents] : before) EXPECT_EQ(after.at(name), contents) << name;
    // The two inputs give the outputs o/0.ppm and o/1.ppm, so the sum is 3 only if both of them
    // and the trace were created.
    EXPECT_EQ(after.count("o/0.ppm") + after.count("o/1.ppm") + after.count("trace.txt"), 3u);
}

using ProgramRun = quor_test::ProgramFolder;

// A failed run ends with one line that names the image, the step, the status
// and the reason, after the messages of the step that failed; a run that
// succeeds writes nothing of the kind.
TEST_F(ProgramRun, FailedRunsEndWithWhereAndWhy)
{
    // A valid 64x48 colour input, used by the cases that fail later than the load.
    quor_test::writePnm(path("small.ppm"), quor_test::pattern(64, 48, 3));
    // The header promises 100 * 100 * 3 = 30000 samples but only 3 bytes follow, so the file is
    // reported as damaged rather than missing.
    quor_test::writeBytes(path("corrupt.ppm"), "P6\n100 100\n255\n", {1, 2, 3});
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string err;
    };
    // Each failure ends with a line of the form "Run failed at the <step> step for <input>:
    // <status> (<reason>)". For example, a width of 70000 is above the maximum of 65535 and fails
    // at the components step.
    const Case cases[] = {
        {"output above the maximum", {"-i", "small.ppm", "-o", "out.ppm", "-outputWidth", "70000"},
         "Run failed at the components step for small.ppm: QUOR_INVALID_SIZE "
         "(output width 70000 is above the maximum of 65535)\n"},
        {"missing file", {"-i", "absent.ppm", "-o", "out.ppm", "-outputWidth", "32"},
         "Can not open input file\nInput image file absent.ppm has not been found!\n"
         "Run failed at the load step for absent.ppm: QUOR_IO_ERROR (the file does not exist)\n"},
        {"corrupt file", {"-i", "corrupt.ppm", "-o", "out.ppm", "-outputWidth", "32"},
         "Input file has unappropriate format\n"
         "Input image file corrupt.ppm is damaged or truncated\n"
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
        // No failing case may leave an output file behind.
        EXPECT_FALSE(exists("out.ppm"));
    }

    // A damaged file of any type is called damaged, never missing.
    quor_test::writeBytes(path("corrupt.bmp"), "BM", {0, 0, 0, 0});
    // Short files beginning with the BMP and TIFF prefixes, so the content check picks each type's
    // reader and that reader reports the damage.
    quor_test::writeBytes(path("corrupt.tif"), "II*", {0, 8, 0, 0, 0, 1, 0});
    for (const char* damaged : {"corrupt.bmp", "corrupt.tif"}) {
        SCOPED_TRACE(damaged);
        const quor_test::ProgramResult result = run({"-i", damaged, "-o", "out.ppm", "-outputWidth", "32"});
        EXPECT_EQ(result.exitCode, 1);
        // find is used because the other messages differ by type. Only the damage line, and the
        // absence of the not-found wording, are fixed.
        EXPECT_NE(result.err.find(std::string("Input image file ") + damaged + " is damaged or truncated\n"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(result.err.find("has not been found"), std::string::npos) << result.err;
    }
    // An output type the program reads but does not write is refused before anything is read.
    const quor_test::ProgramResult readOnly = run({"-i", "absent.ppm", "-o", "out.ppm16", "-outputWidth", "48"});
    // The exit code 255, even though absent.ppm does not exist, shows that the ppm16 output is
    // refused by its extension before the input is looked for.
    EXPECT_EQ(readOnly.exitCode, 255);
    EXPECT_EQ(readOnly.err, "Output file has unappropriate format.\nShould be bmp/ppm/tif/tiff/png/jpg/jpeg/webp/avif.\n");

    // A successful run writes nothing to stderr, so no failure line is printed.
    const quor_test::ProgramResult success = run({"-i", "small.ppm", "-o", "out.ppm", "-outputWidth", "48"});
    EXPECT_EQ(success.exitCode, 0);
    EXPECT_EQ(success.err, "");
    EXPECT_TRUE(exists("out.ppm"));
}

// The reader is chosen by a file's first bytes: a file saved under another
// type's name resizes to the same bytes as under its own. A file whose bytes
// name no reader is refused as before, by its extension's reader.
TEST_F(ProgramRun, FilesAreReadByTheirContent)
{
    quor_test::writePnm(path("source.ppm"), quor_test::pattern(64, 48, 3));
    // The PNG and JPEG sources are written by the program itself from the PPM.
    for (const char* type : {"png", "jpg"}) {
        const std::string name = std::string("source.") + type;
        ASSERT_EQ(run({"-i", "source.ppm", "-o", name, "-outputWidth", "64"}).exitCode, 0) << name;
    }
    struct Case {
        const char* source;
        const char* misnamed;
    };
    // Each source is copied under another type's extension. For example, png.jpg holds PNG data
    // and must resize to the same bytes as source.png.
    const Case cases[] = {{"source.png", "png.jpg"}, {"source.jpg", "jpg.png"}, {"source.ppm", "ppm.tif"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.misnamed);
        std::filesystem::copy_file(path(c.source), path(c.misnamed));
        // The expected result is made fresh in each case from the correctly named file.
        ASSERT_EQ(run({"-i", c.source, "-o", "expected.ppm", "-outputWidth", "32"}).exitCode, 0);
        const quor_test::ProgramResult result = run({"-i", c.misnamed, "-o", "out.ppm", "-outputWidth", "32"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        // A byte-for-byte match, so any difference in the decoded pixels shows up.
        EXPECT_EQ(quor_test::readFile(path("out.ppm")), quor_test::readFile(path("expected.ppm")));
    }

    // Plain text saved as .png matches no reader's first bytes, so the extension's reader takes it
    // and reports damage. That gives exit code 1, not the 255 of an extension refusal.
    quor_test::writeBytes(path("text.png"), "hello, not an image\n", {});
    const quor_test::ProgramResult text = run({"-i", "text.png", "-o", "out2.ppm", "-outputWidth", "32"});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_NE(text.err.find("Input file has unappropriate format\nInput image file text.png is damaged or truncated\n"),
              std::string::npos)
        << text.err;
    EXPECT_FALSE(exists("out2.ppm"));
}

// -quiet leaves the standard output empty on success, in either mode and with
// -info; failures still end with their line on stderr.
TEST_F(ProgramRun, QuietRunsPrintNothingButTheirFailures)
{
    quor_test::writePnm(path("small.ppm"), quor_test::pattern(64, 48, 3));
    std::filesystem::create_directory(path("in"));
    std::filesystem::create_directory(path("out"));
    quor_test::writePnm(path("in/a.ppm"), quor_test::pattern(40, 30, 3));
    quor_test::writePnm(path("in/b.ppm"), quor_test::pattern(30, 40, 3));
    // Four successful runs: -quiet alone, the option spelt --QUIET together with -info and -repeat
    // 2, folder mode with -info, and a run after a -b 0 pair.
    const std::vector<std::string> good[] = {
        {"-i", "small.ppm", "-o", "out.ppm", "-outputWidth", "32", "-quiet"},
        {"--QUIET", "-i", "small.ppm", "-o", "out.ppm", "-outputWidth", "32", "-info", "-repeat", "2"},
        {"-if", "in/*.ppm", "-o", "out/*.ppm", "-maxWidth", "64", "-maxHeight", "64", "-outputWidth", "16", "-quiet",
         "-info"},
        {"-b", "0", "-i", "small.ppm", "-o", "out.ppm", "-outputWidth", "32", "-quiet"},
    };
    for (const std::vector<std::string>& args : good) {
        SCOPED_TRACE(args[1]);
        const quor_test::ProgramResult result = run(args);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, "");
        // Even with -info, nothing reaches either stream.
        EXPECT_EQ(result.err, "");
    }
    EXPECT_TRUE(exists("out.ppm"));
    // The folder run names its two outputs by position, 0 and 1.
    EXPECT_TRUE(exists("out/0.ppm"));
    EXPECT_TRUE(exists("out/1.ppm"));

    // A failure under -quiet still prints the full chain of messages on stderr.
    const quor_test::ProgramResult failed = run({"-i", "absent.ppm", "-o", "out2.ppm", "-outputWidth", "32", "-quiet"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err,
              "Can not open input file\nInput image file absent.ppm has not been found!\n"
              "Run failed at the load step for absent.ppm: QUOR_IO_ERROR (the file does not exist)\n");

    // Without it the report is there.
    const quor_test::ProgramResult loud = run({"-i", "small.ppm", "-o", "out.ppm", "-outputWidth", "32"});
    EXPECT_EQ(loud.exitCode, 0);
    // Without -quiet, the device report and the output's name appear on stdout.
    EXPECT_NE(loud.out.find("Processing unit: "), std::string::npos) << loud.out;
    EXPECT_NE(loud.out.find("Output image: out.ppm\n"), std::string::npos) << loud.out;
}
