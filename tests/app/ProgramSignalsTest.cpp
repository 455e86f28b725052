// The built program ended by a signal, or with its standard output closed,
// leaves no temporary file of a save behind.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ProgramFiles.h"
#include "support/ReadFile.h"

namespace {

using quor_test::pattern;
using quor_test::writePnm;

class ProgramSignals : public quor_test::ProgramFolder {
protected:
    // Starts the program in the test's folder, its standard output into the
    // descriptor given (nowhere when none is), its errors into "errors.txt",
    // with the signals' default actions whatever this process does with them.
    pid_t start(const std::vector<std::string>& arguments, int output = -1) const
    {
        const int nowhere = open("/dev/null", O_WRONLY);
        const int errors = open(path("errors.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const pid_t pid = quor_test::startProgram(QUOR_RESIZE_BINARY, arguments, output >= 0 ? output : nowhere,
                                                  errors, dir_);
        close(nowhere);
        close(errors);
        return pid;
    }

    std::vector<std::string> temporaryFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".quor", 0) == 0) names.push_back(name);
        }
        return names;
    }

    // Waits until the program is saving (its temporary file is there); false
    // when it ends first, with its wait status in status.
    bool waitForSave(pid_t pid, int& status) const
    {
        while (temporaryFiles().empty()) {
            if (waitpid(pid, &status, WNOHANG) == pid) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

// Waits until a signal sent to the process is no longer pending: its handler
// has taken it, and the same signal sent again is a second one. Returns at
// once when the process has ended (it is left for waitpid to collect).
void waitUntilTaken(pid_t pid, int signal)
{
    const unsigned long long bit = 1ull << (signal - 1);
    for (;;) {
        siginfo_t ended {};
        if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid)
            return;
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        unsigned long long pending = 0;
        while (std::getline(status, line))
            if (line.rfind("ShdPnd:", 0) == 0) pending = std::stoull(line.substr(7), nullptr, 16);
        if ((pending & bit) == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST_F(ProgramSignals, SignalDuringASaveRemovesItsTemporaryFile)
{
    // Outputs of 36 megapixels in PNG: a save takes long enough to be interrupted.
    writePnm(path("a.ppm"), pattern(1000, 1000, 1));
    writePnm(path("b.ppm"), pattern(1000, 1000, 1));
    const std::vector<std::string> single = {"-i", "a.ppm", "-o", "out.png", "-outputWidth", "6000"};
    const std::vector<std::string> folder = {"-if", "*.ppm", "-o", "out_*.png", "-maxWidth", "1000",
                                             "-maxHeight", "1000", "-outputWidth", "6000"};
    struct Case {
        const char* name;
        const std::vector<std::string>& arguments;
        std::vector<int> signals;  // the last one ends the program
    };
    const Case cases[] = {
        {"termination of a single-file run", single, {SIGTERM}},
        {"interrupt of a single-file run", single, {SIGINT}},
        {"second interrupt of a folder run", folder, {SIGINT, SIGINT}},
        {"termination after an interrupt of a folder run", folder, {SIGINT, SIGTERM}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const pid_t pid = start(test.arguments);
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_TRUE(waitForSave(pid, status)) << "the program ended before it saved: status " << status;
        for (size_t sent = 0; sent < test.signals.size(); ++sent) {
            ASSERT_EQ(kill(pid, test.signals[sent]), 0);
            if (sent + 1 < test.signals.size()) waitUntilTaken(pid, test.signals[sent]);
        }
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), test.signals.back());
        EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
        for (const std::string& left : temporaryFiles()) std::filesystem::remove(path(left));  // each case on its own
        EXPECT_FALSE(exists("out.png"));
        EXPECT_FALSE(exists("out_0.png"));
    }
}

// An interrupted batch ends with its summary, whose rate counts the images
// resized before the interrupt, not the ones planned.
TEST_F(ProgramSignals, InterruptedBatchCountsTheImagesResized)
{
    // Outputs of 36 megapixels in PNG: the first save is still under way when the interrupt comes.
    for (const char* name : {"a.ppm", "b.ppm", "c.ppm", "d.ppm"}) writePnm(path(name), pattern(1000, 1000, 1));
    const int report = open(path("report.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = start({"-if", "*.ppm", "-o", "out_*.png", "-outputWidth", "6000"}, report);
    close(report);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_TRUE(waitForSave(pid, status)) << "the program ended before it saved: status " << status;
    ASSERT_EQ(kill(pid, SIGINT), 0);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);

    const std::string out = quor_test::readFile(path("report.txt"));
    size_t resized = 0, total = 0, rateCount = 0;
    const size_t summary = out.find(" images resized, ");
    ASSERT_NE(summary, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + out.rfind('\n', summary) + 1, "%zu of %zu", &resized, &total), 2) << out;
    const size_t rate = out.find("Processing time on GPU for ");
    ASSERT_NE(rate, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + rate, "Processing time on GPU for %zu images", &rateCount), 1) << out;
    EXPECT_EQ(total, 4u);
    EXPECT_LT(resized, total);
    EXPECT_EQ(rateCount, resized);
    EXPECT_NE(quor_test::readFile(path("errors.txt")).find("Interrupted: "), std::string::npos);
}

TEST_F(ProgramSignals, ClosedStandardOutputIsAWriteError)
{
    writePnm(path("a.ppm"), pattern(100, 80, 1));
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]);  // the reader went away
    const pid_t pid = start({"-i", "a.ppm", "-o", "out.png", "-outputWidth", "64"}, pipeEnds[1]);
    close(pipeEnds[1]);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(quor_test::readFile(path("errors.txt")), "Standard output is closed: the report cannot be written\n");
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
}

}  // namespace
