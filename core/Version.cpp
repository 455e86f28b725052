// The SDK's version as the library was built with it.
#include "quorsdk.h"

extern "C" void quorGetVersion(int* major, int* minor, int* patch)
{
    if (major != nullptr) *major = QUOR_VERSION_MAJOR;
    if (minor != nullptr) *minor = QUOR_VERSION_MINOR;
    if (patch != nullptr) *patch = QUOR_VERSION_PATCH;
}
