// The resize component: scales its source surface into its own destination
// buffer through the Lanczos pipeline.
#pragma once

#include <memory>

#include "core/AttachableComponent.h"
#include "core/quorDeviceSurfaceBuffer.h"
#include "resizer/GpuResize.h"
#include "resizer/IResize.h"

namespace quor {

class Resize final : public AttachableComponent, public IResize {
public:
    Resize() : AttachableComponent(nullptr) {}

    void initialize(quorSurfaceFormat_t format, uint32_t maxSrcWidth, uint32_t maxSrcHeight, uint32_t maxDstWidth,
                    uint32_t maxDstHeight, double maxScaleFactor, float shiftX, float shiftY,
                    quorDeviceSurfaceBufferHandle_t source, quorDeviceSurfaceBufferHandle_t* destination) override;
    void transformLayout(uint32_t resizeType, uint32_t width, uint32_t height, const quorResizeLayout_t& layout,
                         const uint16_t* background) override;
    void transformBand(uint32_t resizeType, uint32_t width, uint32_t height, const quorResizeLayout_t& layout,
                       uint32_t srcFirstRow, uint32_t firstRow, uint32_t rowCount) override;
    uint32_t transform(uint32_t resizeType, uint32_t width, uint32_t height, uint32_t resizedWidth,
                       uint32_t resizedHeight) override;

    // The component's block plus the pipeline's scratch memory.
    void getAllocatedMemorySize(uint64_t& bytes) const override;
    void releaseMemory() override;

private:
    void layout() override;
    // Steps shared by the transforms: trace the source, check the algorithm
    // and the current source size.
    void checkSourceFrame(uint32_t resizeType, uint32_t width, uint32_t height) const;
    // Traces the source and checks the algorithm; returns the source buffer.
    const quorDeviceSurfaceBuffer* checkedSource(uint32_t resizeType) const;
    void checkScale(double scaleX, double scaleY) const;
    // The resize of a checked source frame to resizedWidth x resizedHeight (0: derived).
    uint32_t stretch(uint32_t width, uint32_t height, uint32_t resizedWidth, uint32_t resizedHeight);
    // The centred mode: the layout's scaled image at its place on the background.
    void transformCenter(uint32_t width, uint32_t height, const quorResizeLayout_t& layout, const uint16_t* background);

    quorSurfaceFormat_t format_ = QUOR_I8;
    double maxScaleFactor_ = 0.0;
    std::unique_ptr<GpuResize> pipeline_;
    quorDeviceSurfaceBuffer dstBuffer_;
    quorDeviceSurfaceBuffer dstStorage_;
    quorDeviceSurfaceBuffer centerBuffer_;
    DeviceSlice region1_;
};

}  // namespace quor
