// One case run on both executors of the host build, the engine's bytes being
// the reference for the native executor's.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "native/HostBackend.h"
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

// Runs the case once on each executor (`run` builds its buffers afresh from
// the same contents each time) and expects the same status and bytes.
template <class Run>
void expectSameOnBothExecutors(const Run& run)
{
    using quor::native::HostBackend;
    using quor::native::ScopedHostBackend;
    CaseResult engine;
    {
        ScopedHostBackend scope(HostBackend::Engine);
        engine = run();
    }
    CaseResult native;
    {
        ScopedHostBackend scope(HostBackend::Native);
        native = run();
    }
    EXPECT_EQ(firstDifference(engine, native), "");
}

}  // namespace quor_test
