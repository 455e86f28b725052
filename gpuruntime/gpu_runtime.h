// The CUDA runtime names for SDK code. The CUDA build takes them from the
// toolkit; the host build from our substitute, which runs kernels on the CPU.
#pragma once

#ifdef QUOR_CUDA
#include <cuda_runtime.h>
#else
#include "gpuruntime/host/runtime_api.h"
#endif
