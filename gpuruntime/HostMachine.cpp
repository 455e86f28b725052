/*
 * Describes the host from Linux sources: the processor model comes from /proc/cpuinfo and the
 * memory totals from sysconf. hostAvailableMemory prefers MemAvailable from /proc/meminfo and
 * falls back to sysconf's available pages when that field yields 0.
 */
#include "gpuruntime/HostMachine.h"

#include <unistd.h>

#include <fstream>

namespace quor::gpu {

namespace {

// /proc/meminfo gives values in kB, hence the factor of 1024. The key keeps its colon, so callers
// pass "MemAvailable:". Returns 0 when the field is absent or the file cannot be read.
size_t meminfoField(const char* field)
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    size_t value = 0;
    std::string unit;
    while (meminfo >> key >> value) {
        std::getline(meminfo, unit);
        if (key == field) return value * 1024;
    }
    return 0;
}

}  // namespace

std::string processorName()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // A prefix test; the first "model name" line with text after its colon wins.
        if (line.rfind("model name", 0) == 0) {
            const size_t colon = line.find(':');
            if (colon != std::string::npos) {
                size_t start = line.find_first_not_of(" \t", colon + 1);
                if (start != std::string::npos) return line.substr(start);
            }
        }
    }
    return "Host CPU";
}

size_t hostPhysicalMemory()
{
    return static_cast<size_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<size_t>(sysconf(_SC_PAGE_SIZE));
}

size_t hostAvailableMemory()
{
    const size_t available = meminfoField("MemAvailable:");
    if (available != 0) return available;
    return static_cast<size_t>(sysconf(_SC_AVPHYS_PAGES)) * static_cast<size_t>(sysconf(_SC_PAGE_SIZE));
}

}  // namespace quor::gpu
