// The CUDA runtime names for SDK code: the one header SDK and test code
// includes for them. The CUDA build takes them from the toolkit; the host
// build from our substitute (gpuruntime/host/runtime_api.h), which runs
// kernels on the CPU. Both give the same names, values and signatures, so SDK
// code does not know which backend it is built with.
#pragma once

#ifdef QUOR_CUDA
#include <cuda_runtime.h>

// Toolkits from CUDA 13 on have only cudaGetDeviceProperties, which fills the
// same structure the _v2 entry point of CUDA 12 filled.
#if CUDART_VERSION >= 13000
inline cudaError_t cudaGetDeviceProperties_v2(cudaDeviceProp* prop, int device)
{
    return cudaGetDeviceProperties(prop, device);
}
#endif

// Exported by the runtime library; its own header requires OpenGL headers, so
// the one declaration is given here.
extern "C" cudaError_t cudaGLSetGLDevice(int device);
#else
#include "gpuruntime/host/runtime_api.h"
#endif
