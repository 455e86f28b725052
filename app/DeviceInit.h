// Device selection of the program and the device report it prints.
#pragma once

#include "quorsdk.h"

namespace quor_app {

// Checks and selects the device, then prints the processing unit, its free
// memory and the host-to-device bandwidth (after a line saying so when the
// SDK, built with CUDA, runs on the CPU). An id beyond the installed devices
// falls back to device 0.
quorStatus_t initDevice(int deviceId);

}  // namespace quor_app
