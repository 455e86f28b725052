/*
 * Spawns a program with its output redirected and waits for it. startProgram builds a
 * null-terminated argv from program and arguments, sets file actions that duplicate the given
 * descriptors onto standard output and error, open standard input and optionally change directory,
 * then spawns. runProgram creates two mkstemp capture files, hands their descriptors to
 * startProgram, closes its own copies, waits, and reads the files back before deleting them.
 */
#include "support/RunProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "support/ReadFile.h"

namespace quor_test {

pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments, int output, int errors,
                   const std::string& workingDirectory, const std::string& standardInput)
{
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into words, which stays alive past the posix_spawn call.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, standardInput.c_str(), O_RDONLY, 0);
    if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigset_t none;
    // Every signal is reset to its default action and the mask emptied; the flags set below are
    // what make the attributes take effect.
    sigfillset(&defaults);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    // posix_spawn does no PATH search, so program must be a path; it returns an error number
    // rather than setting errno.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return spawned == 0 ? pid : -1;
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& workingDirectory, ErrorStream errorStream, const std::string& standardInput)
{
    char outPath[] = "/tmp/quor_out_XXXXXX";
    char errPath[] = "/tmp/quor_err_XXXXXX";
    const int outFd = mkstemp(outPath);
    const int errFd = mkstemp(errPath);
    if (outFd < 0 || errFd < 0) throw std::runtime_error("cannot create capture files");

    const pid_t pid = startProgram(program, arguments, outFd,
                                   errorStream == ErrorStream::IntoOutput ? outFd : errFd, workingDirectory, standardInput);
    close(outFd);
    close(errFd);
    if (pid < 0) throw std::runtime_error("cannot start " + program);

    int status = 0;
    waitpid(pid, &status, 0);
    ProgramResult result;
    // A child ended by a signal gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    std::remove(outPath);
    std::remove(errPath);
    return result;
}

}  // namespace quor_test
