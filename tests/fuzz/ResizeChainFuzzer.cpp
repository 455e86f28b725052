// libFuzzer target: the resize chain through the public API. The input picks
// a host format, a source size and a result size within the limits, and the
// pixels; quorResizeHostImage resizes them on the native executor and on the
// engine (the CUDA kernels), and the bytes must be the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "quorsdk.h"

namespace {

constexpr quorSurfaceFormat_t kFormats[] = {QUOR_I8,    QUOR_I10,    QUOR_I12,   QUOR_I14,  QUOR_I16,
                                            QUOR_RGB8,  QUOR_BGR8,   QUOR_RGB12, QUOR_RGB16, QUOR_RGBA8,
                                            QUOR_RGBA16, QUOR_IA8,   QUOR_IA16};
// Small enough that the engine runs many inputs a second. Sizes start at one
// pixel: shrinking by up to 1400 (through the box stage beyond 40) and
// enlarging by up to 160 (a one-pixel source).
constexpr uint32_t kLargest = 1400;
constexpr uint32_t kLargestHeight = 400;
constexpr uint32_t kLargestResult = 160;

// Reads the input front to back; zeros once it is used up.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t take(uint32_t bytes)
    {
        uint32_t value = 0;
        for (uint32_t i = 0; i < bytes; ++i) value = value << 8 | (position_ < size_ ? data_[position_++] : 0u);
        return value;
    }
    // The rest of the input, repeated over `count` bytes (a fixed pattern when nothing is left).
    std::vector<uint8_t> fill(size_t count) const
    {
        std::vector<uint8_t> bytes(count);
        const size_t left = size_ - position_;
        for (size_t i = 0; i < count; ++i)
            bytes[i] = left != 0 ? data_[position_ + i % left] : static_cast<uint8_t>(i * 37u);
        return bytes;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// The result on one executor: quorInit chooses it, as it reads
// QUOR_HOST_BACKEND, and the chains made from then on keep it.
std::vector<uint8_t> resizeOn(const char* executor, const quorHostImage_t& src, const quorHostImage_t& dstShape)
{
    if (setenv("QUOR_HOST_BACKEND", executor, 1) != 0 || quorInit(1u, 0) != QUOR_OK) __builtin_trap();
    std::vector<uint8_t> result(dstShape.pitch * dstShape.height);
    quorHostImage_t dst = dstShape;
    dst.pixels = result.data();
    if (quorResizeHostImage(&src, &dst) != QUOR_OK) __builtin_trap();  // sizes were checked: any refusal is a fault
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input(data, size);
    const quorSurfaceFormat_t format = kFormats[input.take(1) % std::size(kFormats)];
    const uint32_t srcWidth = QUOR_MIN_IMAGE_SIZE + input.take(2) % (kLargest - QUOR_MIN_IMAGE_SIZE + 1);
    const uint32_t srcHeight = QUOR_MIN_IMAGE_SIZE + input.take(2) % (kLargestHeight - QUOR_MIN_IMAGE_SIZE + 1);
    const uint32_t width = QUOR_MIN_IMAGE_SIZE + input.take(1) % (kLargestResult - QUOR_MIN_IMAGE_SIZE + 1);
    // 0 asks for the derived height.
    const uint32_t askedHeight =
        input.take(1) % 2 == 0 ? 0 : QUOR_MIN_IMAGE_SIZE + input.take(1) % (kLargestResult - QUOR_MIN_IMAGE_SIZE + 1);
    uint32_t outWidth = 0, outHeight = 0;
    if (quorResizeGetOutputSize(srcWidth, srcHeight, width, askedHeight, &outWidth, &outHeight) != QUOR_OK) return 0;

    quorSurfaceFormatInfo_t info{};
    if (quorGetSurfaceFormatInfo(format, &info) != QUOR_OK) __builtin_trap();
    const size_t sourcePitch = size_t{srcWidth} * info.bytesPerPixel + input.take(1) % 8;
    std::vector<uint8_t> pixels = input.fill(sourcePitch * srcHeight);
    // Samples of fewer than 16 bits keep their range, as the readers give them.
    if (info.bytesPerSample == 2 && info.bitsPerChannel < 16)
        for (size_t i = 1; i < pixels.size(); i += 2) pixels[i] &= static_cast<uint8_t>((1u << (info.bitsPerChannel - 8)) - 1);

    const quorHostImage_t src{format, srcWidth, srcHeight, sourcePitch, pixels.data()};
    const quorHostImage_t dst{format, outWidth, outHeight, size_t{outWidth} * info.bytesPerPixel, nullptr};
    const std::vector<uint8_t> native = resizeOn("native", src, dst);
    const std::vector<uint8_t> engine = resizeOn("engine", src, dst);
    if (native != engine) __builtin_trap();
    return 0;
}
