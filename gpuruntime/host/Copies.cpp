// Synchronous and asynchronous copies with CUDA's argument validation. Work is
// executed when it is issued, which is a legal schedule of every stream.
#include <cstdint>
#include <cstring>
#include <limits>

#include "gpuruntime/host/HostDevice.h"
#include "gpuruntime/host/HostState.h"
#include "gpuruntime/host/runtime_api.h"

namespace {
using quor::gpu::host::isDeviceRange;
using quor::gpu::host::reportError;

// The largest pitch a 2-D copy accepts (cudaDeviceProp::memPitch).
constexpr size_t kMaxPitch = 2147483647;

bool validKind(cudaMemcpyKind kind)
{
    return kind == cudaMemcpyHostToHost || kind == cudaMemcpyHostToDevice || kind == cudaMemcpyDeviceToHost ||
           kind == cudaMemcpyDeviceToDevice || kind == cudaMemcpyDefault;
}

bool dstIsDevice(cudaMemcpyKind kind) { return kind == cudaMemcpyHostToDevice || kind == cudaMemcpyDeviceToDevice; }
bool srcIsDevice(cudaMemcpyKind kind) { return kind == cudaMemcpyDeviceToHost || kind == cudaMemcpyDeviceToDevice; }

// Bytes spanned by height rows of width bytes spaced by pitch; false on overflow.
bool spannedBytes(size_t pitch, size_t width, size_t height, size_t& bytes)
{
    if (height > 1 && pitch > (std::numeric_limits<size_t>::max() - width) / (height - 1)) return false;
    bytes = pitch * (height - 1) + width;
    return true;
}

// A side named as device memory must lie inside one live device block. With
// cudaMemcpyDefault the side's kind is inferred from its address (unified
// addressing), so only its range can be wrong.
bool validSide(const void* pointer, size_t pitch, size_t width, size_t height, bool namedDevice,
               cudaMemcpyKind kind)
{
    size_t bytes = 0;
    if (!spannedBytes(pitch, width, height, bytes)) return false;
    if (namedDevice) return isDeviceRange(pointer, bytes);
    if (kind == cudaMemcpyDefault && isDeviceRange(pointer, 1)) return isDeviceRange(pointer, bytes);
    return true;
}

// twoD: the pitches come from the caller (cudaMemcpy2D*) and are validated;
// a linear copy is one row whose pitch is its length.
cudaError_t copy2D(void* dst, size_t dpitch, const void* src, size_t spitch, size_t width, size_t height,
                   cudaMemcpyKind kind, cudaStream_t stream, bool twoD)
{
    if (!quor::gpu::host::isValidStream(stream)) return reportError(cudaErrorInvalidResourceHandle);
    if (!validKind(kind)) return reportError(cudaErrorInvalidMemcpyDirection);
    if (twoD && (width > dpitch || width > spitch || dpitch > kMaxPitch || spitch > kMaxPitch)) {
        return reportError(cudaErrorInvalidPitchValue);
    }
    if (const cudaError_t sticky = quor::gpu::host::stickyError(); sticky != cudaSuccess) return reportError(sticky);
    if (width == 0 || height == 0) return cudaSuccess;
    if (dst == nullptr || src == nullptr) return reportError(cudaErrorInvalidValue);
    if (!validSide(dst, dpitch, width, height, dstIsDevice(kind), kind) ||
        !validSide(src, spitch, width, height, srcIsDevice(kind), kind)) {
        return reportError(cudaErrorInvalidValue);
    }
    auto* to = static_cast<unsigned char*>(dst);
    const auto* from = static_cast<const unsigned char*>(src);
    if (dpitch == width && spitch == width) {
        std::memmove(to, from, width * height);
        return cudaSuccess;
    }
    for (size_t row = 0; row < height; ++row) std::memmove(to + row * dpitch, from + row * spitch, width);
    return cudaSuccess;
}
}  // namespace

cudaError_t cudaMemcpyAsync(void* dst, const void* src, size_t count, cudaMemcpyKind kind, cudaStream_t stream)
{
    return copy2D(dst, count, src, count, count, 1, kind, stream, false);
}

cudaError_t cudaMemcpy(void* dst, const void* src, size_t count, cudaMemcpyKind kind)
{
    return copy2D(dst, count, src, count, count, 1, kind, 0, false);
}

cudaError_t cudaMemcpy2DAsync(void* dst, size_t dpitch, const void* src, size_t spitch, size_t width, size_t height,
                              cudaMemcpyKind kind, cudaStream_t stream)
{
    return copy2D(dst, dpitch, src, spitch, width, height, kind, stream, true);
}

cudaError_t cudaMemcpy2D(void* dst, size_t dpitch, const void* src, size_t spitch, size_t width, size_t height,
                         cudaMemcpyKind kind)
{
    return copy2D(dst, dpitch, src, spitch, width, height, kind, 0, true);
}
