// Device memory of an exact byte size for kernel tests, filled from and read
// back into host byte vectors. Exact sizes let the sanitizer build catch any
// access a kernel makes outside the buffer a caller would give it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gpuruntime/gpu_runtime.h"

namespace quor_test {

class DeviceImage {
public:
    explicit DeviceImage(size_t bytes) : size_(bytes)
    {
        EXPECT_EQ(cudaMalloc(&data_, bytes), cudaSuccess);
    }
    explicit DeviceImage(const std::vector<uint8_t>& contents) : DeviceImage(contents.size()) { upload(contents); }
    ~DeviceImage() { cudaFree(data_); }
    DeviceImage(const DeviceImage&) = delete;
    DeviceImage& operator=(const DeviceImage&) = delete;

    void* data() const { return data_; }
    uint8_t* bytes(size_t offset = 0) const { return static_cast<uint8_t*>(data_) + offset; }
    size_t size() const { return size_; }

    void upload(const std::vector<uint8_t>& contents)
    {
        ASSERT_EQ(contents.size(), size_);
        ASSERT_EQ(cudaMemcpy(data_, contents.data(), size_, cudaMemcpyHostToDevice), cudaSuccess);
    }
    std::vector<uint8_t> download() const
    {
        std::vector<uint8_t> contents(size_);
        EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
        EXPECT_EQ(cudaMemcpy(contents.data(), data_, size_, cudaMemcpyDeviceToHost), cudaSuccess);
        return contents;
    }

private:
    void* data_ = nullptr;
    size_t size_;
};

// Bytes that differ from one position to the next and never repeat within 251.
inline std::vector<uint8_t> patternBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + seed * 13 + i / 251) % 251 + 1);
    return bytes;
}

}  // namespace quor_test

namespace quor_test {

// The first rowBytes of each of `rows` rows `pitch` bytes apart: the pixel
// bytes, leaving out the bytes after a row's last pixel.
inline std::vector<uint8_t> pixelBytes(const std::vector<uint8_t>& image, size_t pitch, size_t rowBytes, size_t rows)
{
    std::vector<uint8_t> pixels;
    pixels.reserve(rowBytes * rows);
    for (size_t y = 0; y < rows; ++y)
        pixels.insert(pixels.end(), image.begin() + y * pitch, image.begin() + y * pitch + rowBytes);
    return pixels;
}

}  // namespace quor_test
