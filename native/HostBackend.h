// The executor of the host build's device work.
//
// The host build runs the SDK's device work either as the CUDA kernels on the
// fiber engine (engine: proves the .cu sources) or as plain vectorised,
// multi-core C++ that gives the same bytes (native: the speed users get
// without a GPU). QUOR_HOST_BACKEND chooses, once per process; this unit is
// the only place that reads it.
#pragma once

#include <optional>
#include <string>

namespace quor::native {

enum class HostBackend { Native, Engine };

// The executor named by QUOR_HOST_BACKEND: "native" (also when unset) or
// "engine". An unknown value selects the native executor; the program refuses
// it at start through hostBackendProblem().
HostBackend hostBackend();

// True when the kernels' host launchers hand their work to the native executor.
inline bool nativeExecutor()
{
    return hostBackend() == HostBackend::Native;
}

// The message for an unknown QUOR_HOST_BACKEND value; empty when the value is valid.
std::string hostBackendProblem();

// Chooses the executor for its lifetime, whatever QUOR_HOST_BACKEND says, and
// restores the previous choice when it ends: tests run one case on both
// executors in one process. Not for concurrent use.
class ScopedHostBackend {
public:
    explicit ScopedHostBackend(HostBackend backend);
    ~ScopedHostBackend();
    ScopedHostBackend(const ScopedHostBackend&) = delete;
    ScopedHostBackend& operator=(const ScopedHostBackend&) = delete;

private:
    std::optional<HostBackend> previous_;
};

}  // namespace quor::native
