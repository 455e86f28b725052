// The built program in a pipeline: the image from standard input, the result
// on standard output with nothing else there, a reader that goes away, and
// the streams a run cannot use.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/StandardStreams.h"
#include "support/ProgramFiles.h"
#include "support/ReadFile.h"

namespace {

using quor_test::pattern;
using quor_test::readFile;
using quor_test::writePnm;
using Streams = quor_test::ProgramFolder;

TEST_F(Streams, ResultOnStandardOutputEqualsTheNamedFileRun)
{
    writePnm(path("a.ppm"), pattern(120, 90, 3));
    // A JPEG input made by the program itself, so that its type differs from its output types.
    ASSERT_EQ(run({"-i", "a.ppm", "-o", "a.jpg", "-outputWidth", "100", "-quiet"}).exitCode, 0);

    struct Case {
        const char* output;     // the -o of the stream run
        const char* named;      // the output name of the same run to a file
        bool fromStandardInput;
    };
    const Case cases[] = {
        {"png:-", "b.png", true},
        {"-", "b.jpg", true},      // the input's type
        {"PPM:-", "b.ppm", true},  // the prefix in any letter case
        {"-", "b.jpg", false},     // a named input's type
        {"tif:-", "b.tif", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        ASSERT_EQ(run({"-i", "a.jpg", "-o", c.named, "-outputWidth", "64"}).exitCode, 0);
        const quor_test::ProgramResult streamed =
            run({"-i", c.fromStandardInput ? "-" : "a.jpg", "-o", c.output, "-outputWidth", "64", "-b", "0"},
                quor_test::ErrorStream::Apart, c.fromStandardInput ? "a.jpg" : "");
        EXPECT_EQ(streamed.exitCode, 0) << streamed.err;
        // Standard output holds the image alone, byte for byte; the report
        // (the notice of -b 0 included) went to stderr.
        EXPECT_EQ(streamed.out, readFile(path(c.named)));
        EXPECT_NE(streamed.err.find("Output image size: 64x48 pixels"), std::string::npos) << streamed.err;
        // The report names the streams as the command line did, not the
        // private files that stand in for them.
        EXPECT_NE(streamed.err.find(std::string("Input image: ") + (c.fromStandardInput ? "-" : "a.jpg") + "\n"),
                  std::string::npos)
            << streamed.err;
        EXPECT_NE(streamed.err.find(std::string("Output image: ") + c.output + "\n"), std::string::npos) << streamed.err;
    }
    // So do the messages of an image that cannot be read.
    quor_test::writeBytes(path("cut.jpg"), readFile(path("a.jpg")).substr(0, 300), {});
    const quor_test::ProgramResult cut =
        run({"-i", "-", "-o", "b.png", "-outputWidth", "64"}, quor_test::ErrorStream::Apart, "cut.jpg");
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_NE(cut.err.find("Input image file - is damaged or truncated\nRun failed at the load step for -: "),
              std::string::npos)
        << cut.err;
    // Quiet: the report goes nowhere, the image still out.
    const quor_test::ProgramResult quiet =
        run({"-i", "-", "-o", "png:-", "-outputWidth", "64", "-quiet"}, quor_test::ErrorStream::Apart, "a.jpg");
    EXPECT_EQ(quiet.out, readFile(path("b.png")));
    EXPECT_EQ(quiet.err, "");
}

TEST_F(Streams, ClosedStandardOutputEndsTheRunWithAReason)
{
    writePnm(path("a.ppm"), pattern(120, 90, 3));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);  // the reader is gone before the first byte
    const std::string errors = path("errors.txt");
    const int errorFile = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t pid = quor_test::startProgram(QUOR_RESIZE_BINARY, {"-i", "-", "-o", "png:-", "-outputWidth", "64"},
                                              ends[1], errorFile, dir_, path("a.ppm"));
    close(ends[1]);
    close(errorFile);
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    // Ended by itself (no SIGPIPE), with exit code 1 and one reason.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(readFile(errors).find("Standard output is closed: the image cannot be written\n"), std::string::npos);
}

TEST_F(Streams, StreamsARunCannotUseAreRefused)
{
    writePnm(path("a.ppm"), pattern(40, 30, 1));
    quor_test::writeBytes(path("text.txt"), "not an image at all", {});
    struct Case {
        std::vector<std::string> arguments;
        const char* standardInput;
        const char* message;
    };
    const Case cases[] = {
        {{"-if", "-", "-o", "out/%s.png"}, "a.ppm", "Standard input holds one image: it cannot be read in folder mode"},
        {{"-if", "*.ppm", "-o", "-"}, "", "Standard output takes one image: it cannot be the output of a folder batch"},
        {{"-if", "*.ppm", "-o", "png:-"}, "", "cannot be the output of a folder batch"},
        {{"-i", "-", "-o", "b.png"}, "", "Standard input holds no image of a type this program reads"},
        {{"-i", "-", "-o", "b.png"}, "text.txt", "Standard input holds no image of a type this program reads"},
        {{"-i", "a.ppm", "-o", "xyz:-"}, "", "Output type xyz: is not written; the types written are"},
        {{"-i", "a.ppm", "-recursive", "-o", "b.png"}, "", "Option -recursive needs folder mode"},
        {{"-if", "a.ppm", "a.ppm", "-recursive", "-o", "%s.png"}, "", "Option -recursive needs the mask in quotes"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"-outputWidth", "16"});
        const quor_test::ProgramResult result = run(arguments, quor_test::ErrorStream::Apart, c.standardInput);
        EXPECT_EQ(result.exitCode, 1) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out.find("\x89PNG"), std::string::npos);
    }
}

TEST_F(Streams, EndedBySignalTheRunLeavesNoTemporaryFolder)
{
    namespace fs = std::filesystem;
    const std::string temporary = path("tmp");
    fs::create_directory(temporary);
    const std::string fifo = path("input.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The program's temporary folder goes where this test can see it.
    const char* previous = std::getenv("TMPDIR");
    const std::string kept = previous != nullptr ? previous : "";
    setenv("TMPDIR", temporary.c_str(), 1);
    // Both ends open before the start, so that the program opens its input
    // at once (the start waits for that); the reader here then goes.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const int nowhere = open("/dev/null", O_WRONLY);
    const pid_t pid = quor_test::startProgram(QUOR_RESIZE_BINARY, {"-i", "-", "-o", "png:-", "-outputWidth", "16"},
                                              nowhere, nowhere, dir_, fifo);
    if (previous != nullptr)
        setenv("TMPDIR", kept.c_str(), 1);
    else
        unsetenv("TMPDIR");
    close(nowhere);
    close(reader);
    ASSERT_GT(pid, 0);
    // Part of an image, and the stream kept open: the program is spooling when the signal comes.
    ASSERT_EQ(write(writer, "P5\n", 3), 3);
    int status = 0;
    bool spooling = false;
    while (!spooling && waitpid(pid, &status, WNOHANG) == 0) {
        for (const auto& folder : fs::directory_iterator(temporary)) {
            std::error_code error;
            spooling = spooling || fs::file_size(folder.path() / "input", error) == 3;
        }
        if (!spooling) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(spooling);
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    close(writer);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(fs::is_empty(temporary));
}

// The spool of standard input: everything up to the limit, and a refusal past it.
TEST(StandardInputSpool, CopiesUpToTheLimit)
{
    const std::string bytes(1000, 'q');
    struct Case {
        uint64_t limit;
        quor_app::SpoolResult expected;
    };
    for (const Case c : {Case{1000, quor_app::SpoolResult::Done}, Case{999, quor_app::SpoolResult::TooLarge}}) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(ends[1]);
        char name[] = "/tmp/quor_spool_XXXXXX";
        const int file = mkstemp(name);
        ASSERT_GE(file, 0);
        EXPECT_EQ(quor_app::spool(ends[0], file, c.limit), c.expected) << c.limit;
        close(ends[0]);
        close(file);
        if (c.expected == quor_app::SpoolResult::Done) {
            EXPECT_EQ(readFile(name), bytes);
        }
        unlink(name);
    }
}

}  // namespace
