// The executor of the SDK's device work, chosen once by quorInit. Every
// component takes the chosen executor when it is created, keeps it for its
// life and hands it to each launcher it calls.
#pragma once

#include <string>

namespace quor {

// Cuda: the kernels on the CUDA device (the CUDA build with a usable GPU).
// Native: each kernel's arithmetic as vectorised, multi-core C++ (the host
// build's default, and the CUDA build's executor without a usable GPU).
// Engine: the CUDA kernels themselves on the host build's fiber engine.
// The values are those of quorExecutor_t.
enum class Executor { Cuda = 0, Native = 1, Engine = 2 };

// The executor the last successful quorInit chose; before any, the build's
// first choice (the CUDA device, or the native executor in the host build).
Executor chosenExecutor();

// What QUOR_HOST_BACKEND asks the host build for: "native" (also when unset
// or empty) or "engine". `problem` is empty then; for any other value it is
// the refusal to show, and the executor is the native one.
struct ExecutorSetting {
    Executor executor;
    std::string problem;
};
ExecutorSetting hostExecutorSetting();

}  // namespace quor
