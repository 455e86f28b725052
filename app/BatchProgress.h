// Progress of a batch on the standard error stream when it is a terminal:
// one line, updated in place, with the images done and in all, the images
// per second and the time left. Nothing at all when it is not a terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

namespace quor_app {

// The text of the line: "12/40 images, 3.4 images/s, 11s left".
std::string progressLine(size_t done, size_t total, double seconds);

class BatchProgress {
public:
    explicit BatchProgress(size_t total);
    BatchProgress(const BatchProgress&) = delete;
    BatchProgress& operator=(const BatchProgress&) = delete;

    // Shows the line for `done` images (replacing the one shown).
    void show(size_t done);
    // Removes the line, so that other output starts on a clean line.
    void clear();
    // Writes a message line to stderr, above the progress line. Any thread.
    void message(const std::string& line);
    // Runs work that may write to stderr with the progress line removed. Any thread.
    template <typename Work>
    void quiet(const Work& work)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        clearLocked();
        work();
    }

private:
    void clearLocked();

    std::mutex mutex_;
    size_t total_;
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace quor_app
