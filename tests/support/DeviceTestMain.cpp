// The main of every test program: quorInit chooses the executor before the
// tests run. Without a usable device (the CUDA build on a machine without a
// GPU) the tests cannot run: each program then reports itself skipped, with
// the runtime's reason, instead of failing.
#include <gtest/gtest.h>

#include <string>

#include "gpuruntime/gpu_runtime.h"
#if !defined(QUOR_TEST_WITHOUT_SDK)
#include "quorsdk.h"
#endif

namespace {

class DeviceEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        int count = 0;
        const cudaError_t error = cudaGetDeviceCount(&count);
        if (error != cudaSuccess) GTEST_SKIP() << "no CUDA device (" << cudaGetErrorString(error) << ")";
        if (count == 0) GTEST_SKIP() << "no CUDA device (none installed)";
#if !defined(QUOR_TEST_WITHOUT_SDK)
        ASSERT_EQ(quorInit(1, 0), QUOR_OK);
#endif
    }
};

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new DeviceEnvironment);
    return RUN_ALL_TESTS();
}
