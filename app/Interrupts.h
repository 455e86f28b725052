// What an interrupt (Ctrl-C) or a termination request does to a run. It
// removes the temporary file of any save under way and the files of the
// standard streams, and ends the process by
// the signal, so that its exit status stays the signal's. In a folder run the
// first one only asks the batch to stop after the image being resized, once
// the saves under way are complete, so that no output is left half written; a
// second one ends the process at once.
#pragma once

#include <signal.h>

namespace quor_app {

// Installs the run's handlers of SIGINT and SIGTERM for its lifetime and
// restores the previous ones at its end.
class InterruptGuard {
public:
    explicit InterruptGuard(bool folder);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    struct sigaction previousInterrupt_ {};
    struct sigaction previousTerminate_ {};
};

// True once a folder run was asked to stop.
bool interruptRequested();

}  // namespace quor_app
