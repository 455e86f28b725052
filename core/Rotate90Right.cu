#include "core/Rotate90Right.h"

#include "core/Rotate90Tiles.h"
#include "core/quorException.h"

namespace quor {

template <unsigned BlockW, unsigned BlockH, bool Mirror>
__global__ void __launch_bounds__(BlockW* BlockH) Rotate90RightGrayKernel(const uint32_t* src, uint32_t srcPitch, uint32_t* dst,
                                                                      uint32_t dstPitch, uint32_t width, uint32_t height)
{
    rotate90::rotateGrayTile<BlockW, BlockH, true, Mirror>(src, srcPitch, dst, dstPitch, width, height);
}

template <unsigned BlockW, unsigned BlockH, bool Mirror>
__global__ void __launch_bounds__(1024, 1) Rotate90Right16Kernel(const uint32_t* src, uint32_t srcPitch, uint32_t* dst,
                                                                uint32_t dstPitch, uint32_t width, uint32_t height)
{
    rotate90::rotate16Tile<BlockW, BlockH, true, Mirror>(src, srcPitch, dst, dstPitch, width, height);
}

template <unsigned BlockW, unsigned BlockH, bool Mirror>
__global__ void __launch_bounds__(BlockW* BlockH) Rotate90RightColorKernel(const uint32_t* src, uint32_t srcPitch, uint32_t* dst,
                                                                       uint32_t dstPitch, uint32_t width, uint32_t height)
{
    rotate90::rotateColorTile<BlockW, BlockH, true, Mirror>(src, srcPitch, dst, dstPitch, width, height);
}

void rotate90Right(const SurfaceDescriptor& source, const SurfaceDescriptor& destination, bool mirror)
{
    static const rotate90::Kernels kernels = {
        {Rotate90RightGrayKernel<16, 16, false>, Rotate90RightGrayKernel<16, 16, true>},
        {Rotate90Right16Kernel<16, 16, false>, Rotate90Right16Kernel<16, 16, true>},
        {Rotate90RightColorKernel<16, 16, false>, Rotate90RightColorKernel<16, 16, true>},
    };
    if (!rotate90::launch(kernels, source, destination, mirror)) QUOR_THROW(QUOR_INTERNAL_ERROR);
}

}  // namespace quor
