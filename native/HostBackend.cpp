/*
 * Settles which executor runs: while a ScopedHostBackend lives, its imposed choice wins; otherwise
 * the environment variable is read on the first call and cached for the process.
 * hostBackendProblem reads the variable anew to report a bad value.
 */
#include "native/HostBackend.h"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace quor::native {

namespace {

constexpr const char* kVariable = "QUOR_HOST_BACKEND";

// The variable's value; null when it is unset.
const char* configuredName()
{
    return std::getenv(kVariable);
}

// The executor a ScopedHostBackend imposes; none when the variable decides.
std::optional<HostBackend> imposed;

}  // namespace

HostBackend hostBackend()
{
    if (imposed) return *imposed;
    // Initialised once and thread-safely, so later changes to the variable are not seen; any value
    // other than "engine", unset included, gives Native.
    static const HostBackend chosen = [] {
        const char* name = configuredName();
        return name != nullptr && std::string_view(name) == "engine" ? HostBackend::Engine : HostBackend::Native;
    }();
    return chosen;
}

ScopedHostBackend::ScopedHostBackend(HostBackend backend) : previous_(imposed) { imposed = backend; }

ScopedHostBackend::~ScopedHostBackend() { imposed = previous_; }

std::string hostBackendProblem()
{
    const char* name = configuredName();
    if (name == nullptr) return {};
    const std::string_view value(name);
    if (value == "native" || value == "engine") return {};
    return std::string(kVariable) + "=" + std::string(value) + " is not a backend: use native or engine";
}

}  // namespace quor::native
