// Progress of a batch on the standard error stream when it is a terminal:
// one line, updated in place, with the images done and in all, the images
// per second and the time left. Nothing at all when it is not a terminal or
// the report is quiet.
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
    // Runs work that may write to stderr with the progress line removed. Any
    // thread. The line stays away until the work is done, but the lock is not
    // held meanwhile: the resizing thread must not wait for a save.
    template <typename Work>
    void quiet(const Work& work)
    {
        if (!enabled_) {
            work();
            return;
        }
        setQuiet(true);
        try {
            work();
        } catch (...) {
            setQuiet(false);
            throw;
        }
        setQuiet(false);
    }

private:
    void clearLocked();
    void setQuiet(bool starting);

    std::mutex mutex_;
    size_t total_;
    bool enabled_;
    bool shown_ = false;
    size_t quietWorks_ = 0;  // works under way that may write to stderr
    std::chrono::steady_clock::time_point start_;
};

}  // namespace quor_app
