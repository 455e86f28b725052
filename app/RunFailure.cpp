/*
 * Turns a StepFailure into the one-line message of a failed run or a skipped image, and works out
 * a reason in the user's terms for load and save failures. It checks the file system before it
 * falls back on the status. Both messages share the step's name and reasonText, which prefers a
 * given reason over the status's own message.
 */
#include "RunFailure.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "StatusMessage.h"

namespace quor_app {

namespace {

// Every RunStep has a case, and the final return covers any value outside the enum, which an enum
// class can still hold.
const char* stepName(RunStep step)
{
    switch (step) {
    case RunStep::Load: return "load";
    case RunStep::Components: return "components";
    case RunStep::Import: return "import";
    case RunStep::Resize: return "resize";
    case RunStep::Export: return "export";
    case RunStep::Save: return "save";
    }
    return "unknown";
}

// The reason, or the status's own message without its line end.
std::string reasonText(const StepFailure& failure)
{
    if (!failure.reason.empty()) return failure.reason;
    // Trailing line ends are stripped so the message fits inside the parentheses of a single line.
    std::string message = statusMessage(failure.status);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    return message;
}

}  // namespace

void reportRunFailure(const StepFailure& failure)
{
    std::fprintf(stderr, "Run failed at the %s step for %s: %s (%s)\n", stepName(failure.step),
                 failure.image.c_str(), quorGetStatusName(failure.status), reasonText(failure).c_str());
}

std::string skippedImageLine(const StepFailure& failure)
{
    return "Skipped " + failure.image + " at the " + stepName(failure.step) + " step: " +
           quorGetStatusName(failure.status) + " (" + reasonText(failure) + ")\n";
}

void reportSkippedImage(const StepFailure& failure) { std::fputs(skippedImageLine(failure).c_str(), stderr); }

std::string loadFailureReason(const std::string& path, quorStatus_t status)
{
    std::error_code error;
    // Existence and readability are checked first, whatever the status, because they explain any
    // failure. The error_code overload does not throw, and an error counts as a missing file.
    if (!std::filesystem::exists(path, error)) return "the file does not exist";
    if (access(path.c_str(), R_OK) != 0) return "the file cannot be read";
    switch (status) {
    case QUOR_IO_ERROR:
    case QUOR_INVALID_FORMAT: return "the file is not a valid image of its type";
    case QUOR_UNSUPPORTED_FORMAT: return "the file type or its variant is not supported";
    case QUOR_INSUFFICIENT_HOST_MEMORY: return "not enough host memory for the image";
    // An empty reason makes reasonText fall back on the status's message.
    default: return "";
    }
}

std::string saveFailureReason(const std::string& path, quorStatus_t status)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    // An empty parent means a bare file name in the current folder, which is not checked.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        return "the folder " + folder.string() + " does not exist";
    switch (status) {
    case QUOR_IO_ERROR: return path + " cannot be written";
    case QUOR_UNSUPPORTED_FORMAT: return "the output file type cannot hold this image";
    default: return "";
    }
}

}  // namespace quor_app
