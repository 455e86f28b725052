// Host substitute of the CUDA runtime API: the declarations the SDK uses,
// written from the runtime's documented behaviour.
#pragma once

#include <cstddef>

enum cudaError_t {
    cudaSuccess = 0,
    cudaErrorInvalidValue = 1,
    cudaErrorMemoryAllocation = 2,
};

const char* cudaGetErrorString(cudaError_t error);

cudaError_t cudaMallocHost(void** ptr, size_t size);
cudaError_t cudaFreeHost(void* ptr);
