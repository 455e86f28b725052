#include "DeviceInit.h"

#include <cstdint>
#include <cstdio>

#include "Report.h"

namespace quor_app {

quorStatus_t initDevice(int deviceId)
{
    int count = 0;
    if (quorGetDeviceCount(&count) != QUOR_OK) {
        std::fprintf(stderr, "CUDA capability device or driver not found\n");
        return QUOR_INVALID_DEVICE;
    }
    if (deviceId > count - 1) {
        std::fprintf(stderr, "Device id %d is not found. Set to default\n", deviceId);
        deviceId = 0;
    }
    quorDeviceInfo_t device{};
    if (const quorStatus_t status = quorGetDeviceInfo(deviceId, &device); status != QUOR_OK) {
        std::fprintf(stderr, "%s\n", quorGetLastError());
        return status;
    }
    if (device.computeMajor < 2) {
        std::fprintf(stderr,
                     "GPU is not supported. Program runs on GPU with Compute Compatibility 2.0 or higher\n");
        return QUOR_INVALID_DEVICE;
    }
    if (const quorStatus_t status = quorInit(1u << deviceId, 0); status != QUOR_OK) return status;

    // A CUDA build without a usable GPU says so, then reports the CPU as a build without CUDA does.
    if (quorIsCpuFallback()) report("No CUDA device found: running on the CPU (native executor)\n");
    report("Processing unit: %s (device id = %d)\n", device.name, deviceId);
    // NVML may not know the device: the figure is then 0, after NVML's reason when it has one.
    uint64_t freeMemory = 0;
    if (quorGetFreeDeviceMemory(&freeMemory) != QUOR_OK) report("%s\n", quorGetLastError());
    report("Available GPU memory size: %.2f GB\n", static_cast<double>(freeMemory) / 1073741824.0);
    if (device.tccDriver) report("TCC driver mode enabled\n");

    float bandwidth = 0.0f;
    if (const quorStatus_t status = quorMeasureHostToDeviceBandwidth(&bandwidth); status != QUOR_OK) {
        std::fprintf(stderr, "%s\n", quorGetLastError());
        return status;
    }
    report("PCI-Express bandwidth test (host to device): %d MByte/s\n\n", static_cast<int>(bandwidth));
    return QUOR_OK;
}

}  // namespace quor_app
