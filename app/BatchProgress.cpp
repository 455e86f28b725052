/*
 * Draws the batch progress line on stderr and keeps other stderr output from landing inside it.
 * One mutex guards whether the line is shown and how many quiet works are running. show redraws
 * the line unless quiet work is under way; message, clear and the start of quiet work erase it
 * first through clearLocked.
 */
#include "BatchProgress.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "Report.h"

namespace quor_app {

namespace {

std::string duration(double seconds)
{
    // Rounded up, so 59.2 seconds becomes 60 and shows as "1m 00s"; from an hour on, the seconds
    // are dropped.
    const auto whole = static_cast<long long>(std::ceil(seconds));
    char text[48];
    if (whole < 60) {
        std::snprintf(text, sizeof text, "%llds", whole);
    } else if (whole < 3600) {
        std::snprintf(text, sizeof text, "%lldm %02llds", whole / 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lldh %02lldm", whole / 3600, whole % 3600 / 60);
    }
    return text;
}

}  // namespace

std::string progressLine(size_t done, size_t total, double seconds)
{
    char text[96];
    std::snprintf(text, sizeof text, "%zu/%zu images", done, total);
    std::string line = text;
    // With no image done or no time passed there is no rate to divide by, so only the counts are
    // shown.
    if (done == 0 || seconds <= 0.0) return line;
    const double rate = static_cast<double>(done) / seconds;
    std::snprintf(text, sizeof text, ", %.1f images/s, ", rate);
    // For example, 12 of 40 images in 4 s gives 3.0 images/s, and 28 left take 9.33 s, shown as
    // "10s left".
    return line + text + duration(static_cast<double>(total - done) / rate) + " left";
}

BatchProgress::BatchProgress(size_t total)
    : total_(total), enabled_(isatty(STDERR_FILENO) == 1 && !quietReport()), start_(std::chrono::steady_clock::now())
{
}

void BatchProgress::show(size_t done)
{
    if (!enabled_) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (quietWorks_ > 0) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // Standard output first, so that its lines never land after the progress line.
    std::fflush(stdout);
    std::fprintf(stderr, "\r%s\033[K", progressLine(done, total_, seconds).c_str());
    std::fflush(stderr);
    shown_ = true;
}

void BatchProgress::clear()
{
    if (!enabled_) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    clearLocked();
}

void BatchProgress::setQuiet(bool starting)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (starting) {
        clearLocked();
        ++quietWorks_;
    } else {
        --quietWorks_;
    }
}

void BatchProgress::message(const std::string& line)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    clearLocked();
    std::fputs(line.c_str(), stderr);
}

void BatchProgress::clearLocked()
{
    // Only a line drawn by show is erased.
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

}  // namespace quor_app
