// The signature every handle object carries while it is alive, so that API
// functions recognise live handles of the SDK.
#pragma once

#include <cstdint>

#include "core/quorException.h"

class quorSignature {
public:
    // One value for every kind of handle.
    static constexpr uint32_t kLive = 0x51554F52u;  // "QUOR"

    quorSignature() noexcept : signature(kLive) {}
    quorSignature(const quorSignature&) = delete;
    quorSignature& operator=(const quorSignature&) = delete;
    ~quorSignature() { clear(); }

    // Cleared before the object's memory is released; volatile so that the
    // store is not dropped as dead just before a free.
    void clear() noexcept { *static_cast<volatile uint32_t*>(&signature) = 0; }

    // Raises QUOR_INVALID_HANDLE unless the handle is alive (a null handle included).
    static void check(const quorSignature* handle)
    {
        if (handle == nullptr || handle->signature != kLive) QUOR_THROW(QUOR_INVALID_HANDLE);
    }

    uint32_t signature;
};
