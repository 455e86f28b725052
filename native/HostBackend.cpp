#include "native/HostBackend.h"

#include <atomic>
#include <cstdlib>
#include <string_view>

namespace quor::native {

namespace {

constexpr const char* kVariable = "QUOR_HOST_BACKEND";

// The variable's value; null when it is unset.
const char* configuredName()
{
    return std::getenv(kVariable);
}

// The executor of a live ScopedHostBackend, or -1.
std::atomic<int> overridden{-1};

}  // namespace

HostBackend hostBackend()
{
    if (const int backend = overridden.load(); backend >= 0) return static_cast<HostBackend>(backend);
    static const HostBackend chosen = [] {
        const char* name = configuredName();
        return name != nullptr && std::string_view(name) == "engine" ? HostBackend::Engine : HostBackend::Native;
    }();
    return chosen;
}

std::string hostBackendProblem()
{
    const char* name = configuredName();
    if (name == nullptr || *name == '\0') return {};  // an empty value is no choice: the default
    const std::string_view value(name);
    if (value == "native" || value == "engine") return {};
    return std::string(kVariable) + "=" + std::string(value) + " is not a backend: use native or engine";
}

ScopedHostBackend::ScopedHostBackend(HostBackend backend) : previous_(overridden.exchange(static_cast<int>(backend))) {}

ScopedHostBackend::~ScopedHostBackend() { overridden.store(previous_); }

}  // namespace quor::native
