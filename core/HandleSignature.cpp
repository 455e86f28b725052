#include "core/HandleSignature.h"

#include <mutex>
#include <unordered_map>

namespace {

// Every live handle object by address, with its life number.
struct LiveHandles {
    std::mutex lock;
    std::unordered_map<const quorSignature*, uint64_t> lives;
    uint64_t lastLife = 0;
};

LiveHandles& liveHandles()
{
    // Never destroyed: a handle held by a static object may die after every
    // other static of the program.
    static LiveHandles* const handles = new LiveHandles;
    return *handles;
}

// The life number of a live handle at that address, 0 when there is none.
uint64_t lifeAt(const quorSignature* handle) noexcept
{
    if (handle == nullptr) return 0;
    LiveHandles& handles = liveHandles();
    std::lock_guard<std::mutex> guard(handles.lock);
    const auto found = handles.lives.find(handle);
    return found != handles.lives.end() ? found->second : 0;
}

}  // namespace

quorSignature::quorSignature() : signature(kLive)
{
    LiveHandles& handles = liveHandles();
    std::lock_guard<std::mutex> guard(handles.lock);
    life_ = ++handles.lastLife;
    handles.lives.emplace(this, life_);
}

quorSignature::~quorSignature()
{
    clear();
    LiveHandles& handles = liveHandles();
    std::lock_guard<std::mutex> guard(handles.lock);
    handles.lives.erase(this);
}

bool quorSignature::isLive(const quorSignature* handle) noexcept
{
    // Registered first: only then is the signature safe to read.
    return lifeAt(handle) != 0 && handle->signature == kLive;
}

void quorSignature::check(const quorSignature* handle, const char* kind, const char* argument)
{
    if (handle == nullptr) QUOR_THROW_REASON(QUOR_INVALID_HANDLE, "%s is null", argument);
    if (!isLive(handle)) QUOR_THROW_REASON(QUOR_INVALID_HANDLE, "the %s is not a live %s", argument, kind);
}

void quorSignature::check(const quorSignature* handle, uint64_t life)
{
    const uint64_t current = lifeAt(handle);
    if (current == 0 || current != life || handle->signature != kLive)
        QUOR_THROW_REASON(QUOR_INVALID_HANDLE, "the source buffer is gone: the component that owned it was destroyed");
}
