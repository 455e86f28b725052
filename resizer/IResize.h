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
    // Resizes the source's current image as the layout says (a layout of
    // quorResizeGetLayout for this source): stretched, a window of the scaled
    // image, or the scaled image placed on a background of the given values
    // (null: 0s).
    virtual void transformLayout(uint32_t resizeType, uint32_t width, uint32_t height,
                                 const quorResizeLayout_t& layout, const uint16_t* background) = 0;
    // Rows [firstRow, firstRow + rowCount) of transformLayout's result for a
    // width x height image of which the source's current image holds rows
    // srcFirstRow on (a layout without pad).
    virtual void transformBand(uint32_t resizeType, uint32_t width, uint32_t height,
                               const quorResizeLayout_t& layout, uint32_t srcFirstRow, uint32_t firstRow,
                               uint32_t rowCount) = 0;
    // Resizes the source's current image; a resized height of 0 is derived
    // from the aspect ratio. Returns the resized height.
    virtual uint32_t transform(uint32_t resizeType, uint32_t width, uint32_t height, uint32_t resizedWidth,
                               uint32_t resizedHeight) = 0;
};

}  // namespace quor
