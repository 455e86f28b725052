// The signature every handle object carries while it is alive, and the
// register of live handle objects through which API functions recognise them.
// A handle is looked up by its address before anything is read through it,
// so a made-up pointer or the handle of a destroyed object is refused with
// QUOR_INVALID_HANDLE instead of being dereferenced. Component handles,
// timers and device surface buffers are all recognised this way.
#pragma once

#include <cstdint>

#include "core/quorException.h"

class quorSignature {
public:
    // One value for every kind of handle.
    static constexpr uint32_t kLive = 0x51554F52u;  // "QUOR"

    // Registers the object as a live handle with a life number of its own.
    quorSignature();
    quorSignature(const quorSignature&) = delete;
    quorSignature& operator=(const quorSignature&) = delete;
    // Clears the signature and withdraws the object from the register.
    ~quorSignature();

    // Marks the handle dead while its memory still exists; volatile so that
    // the store is not dropped as dead just before a free.
    void clear() noexcept { *static_cast<volatile uint32_t*>(&signature) = 0; }

    // Raises QUOR_INVALID_HANDLE unless the handle is a live handle object (a
    // null handle included). The reason names the argument and the kind of
    // object it must be: "handle is null", "the handle is not a live resize
    // component".
    static void check(const quorSignature* handle, const char* kind, const char* argument = "handle");
    // The same for an object another owner may destroy: it must still be the
    // one of that life, so a new handle that took the address of a destroyed
    // one is refused too.
    static void check(const quorSignature* handle, uint64_t life);
    // Whether check(handle) would pass; never reads through a dead pointer.
    static bool isLive(const quorSignature* handle) noexcept;

    // Numbers every handle object ever made, so that its users can tell it
    // from a later object at the same address.
    uint64_t life() const { return life_; }

    uint32_t signature;

private:
    uint64_t life_;
};

namespace quor {

// A handle object that another owner may destroy (a component's source
// buffer): remembered with its life, so that use after the owner destroyed it
// is refused rather than read.
template <class Handle>
class HandleRef {
public:
    HandleRef() = default;
    // The handle must be live when it is remembered (the caller checked it).
    explicit HandleRef(Handle* handle) : handle_(handle), life_(handle != nullptr ? handle->life() : 0) {}

    // QUOR_INVALID_HANDLE once the owner has destroyed the handle.
    void check() const { quorSignature::check(handle_, life_); }
    // The handle, checked.
    Handle* get() const
    {
        check();
        return handle_;
    }
    Handle* operator->() const { return get(); }
    // The remembered address, live or not (for tracing).
    Handle* address() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    Handle* handle_ = nullptr;
    uint64_t life_ = 0;
};

}  // namespace quor
