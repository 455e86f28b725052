// The resize component as the API layer sees it.
#pragma once

#include <cstdint>

#include "core/IAllocatable.h"

namespace quor {

class IResize : public virtual IAttachable, public virtual IAllocatable {
public:
    virtual void initialize(quorSurfaceFormat_t format, uint32_t maxSrcWidth, uint32_t maxSrcHeight,
                            uint32_t maxDstWidth, uint32_t maxDstHeight, double maxScaleFactor, float shiftX,
                            float shiftY, quorDeviceSurfaceBufferHandle_t source,
                            quorDeviceSurfaceBufferHandle_t* destination) = 0;
    // Fits the whole image into resizedWidth x resizedHeight, keeping its
    // aspect ratio, on a background of the three given values.
    virtual void transformCenter(uint32_t resizeType, uint32_t width, uint32_t height, const uint16_t* background,
                                 uint32_t resizedWidth, uint32_t resizedHeight) = 0;
    // Resizes the source's current image; a resized height of 0 is derived
    // from the aspect ratio. Returns the resized height.
    virtual uint32_t transform(uint32_t resizeType, uint32_t width, uint32_t height, uint32_t resizedWidth,
                               uint32_t resizedHeight) = 0;
};

}  // namespace quor
