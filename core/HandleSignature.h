// The signature every handle object carries while it is alive, and the
// register of live handle objects through which API functions recognise them.
// A handle is looked up by its address, with the kind of object it must be,
// before anything is read through it: a made-up pointer, the handle of a
// destroyed object and the live handle of another kind are all refused with
// QUOR_INVALID_HANDLE instead of being dereferenced, whatever the layout of
// the object the caller's pointer really points to.
#pragma once

#include <cstdint>

#include "core/quorException.h"

namespace quor {

// What a handle is; every handle object is registered with its kind.
enum class HandleKind { Import, Export, Resize, Timer, SurfaceBuffer };

}  // namespace quor

class quorSignature {
public:
    // One value for every kind of handle.
    static constexpr uint32_t kLive = 0x51554F52u;  // "QUOR"

    // Registers the handle object at address handle (the object that holds
    // this signature, as the API hands it out) as a live handle of that kind,
    // with a life number of its own.
    quorSignature(quor::HandleKind kind, void* handle);
    quorSignature(const quorSignature&) = delete;
    quorSignature& operator=(const quorSignature&) = delete;
    // Clears the signature and withdraws the object from the register.
    ~quorSignature();

    // Marks the handle dead while its memory still exists; volatile so that
    // the store is not dropped as dead just before a free.
    void clear() noexcept { *static_cast<volatile uint32_t*>(&signature) = 0; }

    // Raises QUOR_INVALID_HANDLE unless the handle is a live handle object of
    // that kind (a null handle included). The reason names the argument and
    // the kind of object it must be: "handle is null", "the handle is not a
    // live resize component", "the handle is a GPU timer, not a resize
    // component".
    static void check(const void* handle, quor::HandleKind kind, const char* argument = "handle");
    // The same for an object another owner may destroy: it must still be the
    // one of that life, so a new handle that took the address of a destroyed
    // one is refused too (life numbers are never reused, across all kinds).
    static void check(const void* handle, uint64_t life);
    // Whether check(handle, kind) would pass; never reads through a pointer
    // the register does not know.
    static bool isLive(const void* handle, quor::HandleKind kind) noexcept;

    // Numbers every handle object ever made, so that its users can tell it
    // from a later object at the same address.
    uint64_t life() const { return life_; }

    uint32_t signature;

private:
    const void* handle_;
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
