/*
 * Sets up and resizes a device surface buffer and resolves where its pixels live. init fixes
 * format and maxima, then assignSlice reserves a slice of the maximal size in a MemSpace; setSize
 * only moves the current size within those maxima. adopt copies another buffer's geometry and
 * records whose storage it describes. dataAddress follows that owner, and descriptor derives the
 * plane addresses from the result.
 */
#include "core/quorDeviceSurfaceBuffer.h"

#include "core/SurfaceFormat.h"
#include "core/quorException.h"

void quorDeviceSurfaceBuffer::init(uint32_t maxWidthValue, uint32_t maxHeightValue, quorSurfaceFormat_t formatValue)
{
    format = formatValue;
    channels = quor::channelCount(format);
    bytesPerChannel = quor::bytesPerChannel(format);
    maxWidth = width = maxWidthValue;
    maxHeight = height = maxHeightValue;
    maxPitch = pitch = quor::pitch(format, maxWidth);
    pitchAlignment = 4;
    direct = false;
    directAddress = nullptr;
}

void quorDeviceSurfaceBuffer::assignSlice(quor::MemSpace& block)
{
    holder = &block;
    // The slice is sized for the maxima, so setSize never needs new storage.
    sliceSize = quor::surfaceSize(format, maxWidth, maxHeight);
    offset = block.append(sliceSize);
}

void quorDeviceSurfaceBuffer::setSize(uint32_t widthValue, uint32_t heightValue)
{
    // The check precedes every assignment, so a refusal leaves width, height and pitch unchanged.
    if (widthValue > maxWidth || heightValue > maxHeight)
        QUOR_THROW_REASON(QUOR_INVALID_SIZE, "size %ux%u is above the buffer's maxima %ux%u", widthValue, heightValue,
                          maxWidth, maxHeight);
    width = widthValue;
    height = heightValue;
    // Only the current pitch follows the width; maxPitch keeps the slice layout.
    pitch = quor::pitch(format, width);
}

void quorDeviceSurfaceBuffer::adopt(const quorDeviceSurfaceBuffer& other)
{
    format = other.format;
    channels = other.channels;
    bytesPerChannel = other.bytesPerChannel;
    width = other.width;
    maxWidth = other.maxWidth;
    height = other.height;
    maxHeight = other.maxHeight;
    holder = other.holder;
    offset = other.offset;
    sliceSize = other.sliceSize;
    pitch = other.pitch;
    maxPitch = other.maxPitch;
    // The storage stays that of the buffer that owns it, however often it is handed on.
    storageOwner = other.storageOwner ? other.storageOwner : quor::HandleRef<const quorDeviceSurfaceBuffer>(&other);
}

void* quorDeviceSurfaceBuffer::dataAddress() const
{
    // An adopted image is wherever its owner keeps it, rows lent by the caller included.
    if (storageOwner) {
        storageOwner.check();
        // check() raises before the owner is dereferenced when it is gone.
        return storageOwner->dataAddress();
    }
    return direct ? directAddress : quor::sliceAddress(holder, offset);
}

quor::SurfaceDescriptor quorDeviceSurfaceBuffer::descriptor() const
{
    quor::SurfaceDescriptor d;
    d.format = format;
    d.width = width;
    d.height = height;
    d.pitch = pitch;
    d.plane0 = dataAddress();
    if (quor::isPlanar(format)) {
        // Planes are spaced by the maximal plane size, whatever the current size.
        const uint64_t planeBytes = uint64_t{maxPitch} * maxHeight;
        d.plane1 = quor::sliceAddress(holder, offset + planeBytes);
        d.plane2 = quor::sliceAddress(holder, offset + 2 * planeBytes);
    }
    return d;
}
