// A device allocation of exactly the requested size, filled from and read back
// into host byte vectors, so that the sanitizer build catches any kernel access
// outside it. It is memory of the executor quorInit chose (host memory for the
// CUDA build on the CPU).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/ExecutorRuntime.h"

namespace quor_test {

class DeviceBuffer {
public:
    explicit DeviceBuffer(size_t bytes) : bytes_(bytes)
    {
        EXPECT_EQ(quor::deviceAllocate(executor_, &data_, bytes), cudaSuccess);
    }
    explicit DeviceBuffer(const std::vector<uint8_t>& content) : DeviceBuffer(content.size()) { upload(content); }
    ~DeviceBuffer() { EXPECT_EQ(quor::deviceFree(executor_, data_), cudaSuccess); }
    DeviceBuffer(const DeviceBuffer&) = delete;
    DeviceBuffer& operator=(const DeviceBuffer&) = delete;

    void* get() const { return data_; }
    uint8_t* bytes(size_t offset = 0) const { return static_cast<uint8_t*>(data_) + offset; }
    size_t size() const { return bytes_; }

    void upload(const std::vector<uint8_t>& content)
    {
        ASSERT_EQ(content.size(), bytes_);
        ASSERT_EQ(quor::copyNow(executor_, data_, content.data(), bytes_, cudaMemcpyHostToDevice), cudaSuccess);
    }
    // Waits for the work queued before it.
    std::vector<uint8_t> download() const
    {
        std::vector<uint8_t> content(bytes_);
        EXPECT_EQ(quor::copyNow(executor_, content.data(), data_, bytes_, cudaMemcpyDeviceToHost), cudaSuccess);
        return content;
    }

private:
    const quor::Executor executor_ = quor::chosenExecutor();
    void* data_ = nullptr;
    size_t bytes_ = 0;
};

}  // namespace quor_test
