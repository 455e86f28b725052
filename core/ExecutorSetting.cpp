/*
 * Reads QUOR_HOST_BACKEND to pick the host build's executor: unset, empty or native give the
 * native one, engine gives the engine, and anything else gives native with a refusal text.
 */
#include <cstdlib>
#include <string_view>

#include "core/Executor.h"

namespace quor {

ExecutorSetting hostExecutorSetting()
{
    constexpr const char* kVariable = "QUOR_HOST_BACKEND";
    const char* name = std::getenv(kVariable);
    // An empty value is no choice: the default.
    if (name == nullptr || *name == '\0') return {Executor::Native, {}};
    const std::string_view value(name);
    if (value == "native") return {Executor::Native, {}};
    if (value == "engine") return {Executor::Engine, {}};
    return {Executor::Native,
            std::string(kVariable) + "=" + std::string(value) + " is not a backend: use native or engine"};
}

}  // namespace quor
