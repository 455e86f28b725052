// A component's device image buffer: maximal and current size, format, and
// its data as a slice of the owning component's memory block (or a direct
// address). Buffers are handles: the API recognises them as it does component
// handles, and a buffer that describes another buffer's storage refuses to
// give out its address once that buffer's owner has destroyed it.
#pragma once

#include <cstdint>

#include "core/HandleSignature.h"
#include "core/MemSpace.h"
#include "core/SurfaceDescriptor.h"
#include "quorsdk.h"

struct quorDeviceSurfaceBuffer : quorSignature {
    quorDeviceSurfaceBuffer() : quorSignature(quor::HandleKind::SurfaceBuffer, this) {}

    bool direct = false;
    quor::MemSpace* holder = nullptr;
    uint64_t offset = 0;
    uint64_t sliceSize = 0;
    void* directAddress = nullptr;
    quorSurfaceFormat_t format = QUOR_I8;
    uint32_t maxWidth = 0;
    uint32_t maxHeight = 0;
    uint32_t maxPitch = 0;
    uint32_t pitchAlignment = 4;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    float bytesPerChannel = 0.0f;
    uint32_t channels = 0;
    // The buffer whose storage this one describes since adopt(); empty while
    // it describes storage of its own owner.
    quor::HandleRef<const quorDeviceSurfaceBuffer> storageOwner;

    // Sets the format and the maximal (and current) size; the slice is assigned later.
    void init(uint32_t maxWidthValue, uint32_t maxHeightValue, quorSurfaceFormat_t formatValue);
    // Takes the slice of its maximal size in the owner's block.
    void assignSlice(quor::MemSpace& block);
    // Sets the current size; QUOR_INVALID_SIZE beyond the maxima, nothing changed then.
    void setSize(uint32_t widthValue, uint32_t heightValue);
    // Describes the same image as other, in other's storage: its address is
    // wherever other's owner keeps the image (pitchAlignment stays).
    void adopt(const quorDeviceSurfaceBuffer& other);
    // QUOR_INVALID_HANDLE when the storage belongs to a buffer that is gone.
    void* dataAddress() const;
    quor::SurfaceDescriptor descriptor() const;
};
