// The plain description of a device surface that kernels and the resize
// pipeline take.
#pragma once

#include <cstdint>

#include "quorsdk.h"

namespace quor {

struct SurfaceDescriptor {
    quorSurfaceFormat_t format = QUOR_RGB8;
    void* plane0 = nullptr;
    void* plane1 = nullptr;  // second and third planes of the planar formats
    void* plane2 = nullptr;
    uint32_t pitch = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

}  // namespace quor
