#include "Interrupts.h"

#include <atomic>

#include "StandardStreams.h"
#include "imageio/OutputFile.h"

namespace quor_app {

namespace {

// The handlers only touch atomics and call functions that are safe in a
// handler (sigaction, unlink, rmdir, raise).
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set in a signal handler");

void setHandler(int signal, void (*handler)(int), struct sigaction* previous = nullptr)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, previous);
}

extern "C" void endBySignal(int signal)
{
    quor_io::removeTemporaryFiles();
    // After the temporary files, which a result written there may leave in its folder.
    removeStandardStreamFiles();
    // The signal is held while its handler runs: the default action ends the process on return.
    setHandler(signal, SIG_DFL);
    raise(signal);
}

// The flag tells a second signal from the first even when both are taken at
// once, on two threads.
extern "C" void requestStop(int signal)
{
    if (stopRequested.exchange(true)) endBySignal(signal);
}

}  // namespace

InterruptGuard::InterruptGuard(bool folder)
{
    stopRequested.store(false);
    void (*const handler)(int) = folder ? requestStop : endBySignal;
    setHandler(SIGINT, handler, &previousInterrupt_);
    setHandler(SIGTERM, handler, &previousTerminate_);
}

InterruptGuard::~InterruptGuard()
{
    sigaction(SIGINT, &previousInterrupt_, nullptr);
    sigaction(SIGTERM, &previousTerminate_, nullptr);
}

bool interruptRequested() { return stopRequested.load(); }

}  // namespace quor_app
