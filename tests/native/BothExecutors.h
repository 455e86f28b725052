// One case run on both executors of the host build, the engine's bytes being
// the reference for the native executor's.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <optional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Executor.h"
#include "quorsdk.h"
#include "support/DeviceBuffer.h"
#include "support/StatusOf.h"

namespace quor_test {

// What a case leaves behind: the bytes of every buffer it compares, and the
// status of the call under test.
struct CaseResult {
    std::vector<std::vector<uint8_t>> buffers;
    int status = 0;
};

// Where two results first differ, for a readable failure on large buffers.
inline std::string firstDifference(const CaseResult& engine, const CaseResult& native)
{
    if (engine.status != native.status)
        return "status " + std::to_string(engine.status) + " on the engine, " + std::to_string(native.status) + " native";
    if (engine.buffers.size() != native.buffers.size()) return "different buffer counts";
    for (size_t b = 0; b < engine.buffers.size(); ++b) {
        const std::vector<uint8_t>& e = engine.buffers[b];
        const std::vector<uint8_t>& n = native.buffers[b];
        if (e.size() != n.size()) return "buffer " + std::to_string(b) + ": different sizes";
        for (size_t i = 0; i < e.size(); ++i) {
            if (e[i] != n[i]) {
                return "buffer " + std::to_string(b) + ", byte " + std::to_string(i) + ": " + std::to_string(e[i]) +
                       " on the engine, " + std::to_string(n[i]) + " native";
            }
        }
    }
    return {};
}

// Device buffers made from `contents`, handed to `work`; their bytes
// afterwards and the status `work` raises.
template <class Work>
CaseResult deviceCase(const std::vector<std::vector<uint8_t>>& contents, const Work& work)
{
    std::vector<std::unique_ptr<DeviceBuffer>> buffers;
    for (const std::vector<uint8_t>& content : contents) buffers.push_back(std::make_unique<DeviceBuffer>(content));
    CaseResult result;
    result.status = statusOf([&] { work(buffers); });
    for (const auto& buffer : buffers) result.buffers.push_back(buffer->download());
    return result;
}

// quorInit run again with QUOR_HOST_BACKEND asking for `executor`: the
// components created meanwhile keep it. The earlier setting and choice come
// back at the end of the scope.
class ChosenExecutor {
public:
    explicit ChosenExecutor(quor::Executor executor)
    {
        if (const char* value = std::getenv(kVariable)) previous_ = value;
        setenv(kVariable, executor == quor::Executor::Engine ? "engine" : "native", 1);
        EXPECT_EQ(quorInit(1, 0), QUOR_OK);
    }
    ~ChosenExecutor()
    {
        if (previous_) {
            setenv(kVariable, previous_->c_str(), 1);
        } else {
            unsetenv(kVariable);
        }
        EXPECT_EQ(quorInit(1, 0), QUOR_OK);
    }
    ChosenExecutor(const ChosenExecutor&) = delete;
    ChosenExecutor& operator=(const ChosenExecutor&) = delete;

private:
    static constexpr const char* kVariable = "QUOR_HOST_BACKEND";
    std::optional<std::string> previous_;
};

// Runs the case once on each executor, chosen by quorInit and handed to `run`
// for the launchers it calls (`run` builds its buffers afresh from the same
// contents each time), and expects the same status and bytes.
template <class Run>
void expectSameOnBothExecutors(const Run& run)
{
    CaseResult engine;
    {
        const ChosenExecutor chosen(quor::Executor::Engine);
        engine = run(quor::Executor::Engine);
    }
    CaseResult native;
    {
        const ChosenExecutor chosen(quor::Executor::Native);
        native = run(quor::Executor::Native);
    }
    EXPECT_EQ(firstDifference(engine, native), "");
}

}  // namespace quor_test
