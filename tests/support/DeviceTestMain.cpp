// The main of every test program: quorInit chooses the executor before the
// tests run. The CUDA build without a usable GPU falls back to the CPU, where
// the SDK's tests run as in the host build; tests that need a device for
// kernels of their own skip there (support/KernelDevice.h). The tests of the
// runtime alone need its device: without one each program reports itself
// skipped, with the runtime's reason.
#include <gtest/gtest.h>

#if defined(QUOR_TEST_WITHOUT_SDK)
#include "support/KernelDevice.h"
#else
#include "quorsdk.h"
#endif

namespace {

class DeviceEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
#if defined(QUOR_TEST_WITHOUT_SDK)
        QUOR_SKIP_WITHOUT_KERNEL_DEVICE();
#else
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
