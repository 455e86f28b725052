// Runs a program with arguments and captures its exit code, stdout and stderr.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quor_test {

struct ProgramResult {
    int exitCode = -1;  // the process's exit status (0..255), -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Starts the program without waiting for it: its standard output and error
// into the descriptors given, standard input from the file named (/dev/null
// unless given), in the working directory when one is given, with the
// signals' default actions and none blocked whatever the calling process does
// with them. Its pid, or -1.
pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments, int output, int errors,
                   const std::string& workingDirectory = "", const std::string& standardInput = "/dev/null");

// How the program's standard error is captured: apart, or into the same file
// as its standard output (as `> log 2>&1` does).
enum class ErrorStream { Apart, IntoOutput };

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingDirectory = "", ErrorStream errorStream = ErrorStream::Apart,
                         const std::string& standardInput = "/dev/null");

}  // namespace quor_test
