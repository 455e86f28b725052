#include "core/HandleSignature.h"

#include <mutex>
#include <optional>
#include <unordered_map>

namespace {

// What the register knows of a live handle object.
struct LiveHandle {
    const quorSignature* signature;
    quor::HandleKind kind;
    uint64_t life;
};

// Every live handle object by the address the API hands out.
struct LiveHandles {
    std::mutex lock;
    std::unordered_map<const void*, LiveHandle> handles;
    uint64_t lastLife = 0;
};

LiveHandles& liveHandles()
{
    // Never destroyed: a handle held by a static object may die after every
    // other static of the program.
    static LiveHandles* const handles = new LiveHandles;
    return *handles;
}

// The register's entry for a live handle object at that address, if any:
// only such an entry makes its signature safe to read.
std::optional<LiveHandle> liveAt(const void* handle) noexcept
{
    if (handle == nullptr) return std::nullopt;
    LiveHandles& live = liveHandles();
    std::lock_guard<std::mutex> guard(live.lock);
    const auto found = live.handles.find(handle);
    if (found == live.handles.end() || found->second.signature->signature != quorSignature::kLive) return std::nullopt;
    return found->second;
}

// A kind as the reasons name it.
struct KindName {
    const char* article;
    const char* name;
};

KindName kindName(quor::HandleKind kind) noexcept
{
    switch (kind) {
    case quor::HandleKind::Import: return {"an", "import component"};
    case quor::HandleKind::Export: return {"an", "export component"};
    case quor::HandleKind::Resize: return {"a", "resize component"};
    case quor::HandleKind::Timer: return {"a", "GPU timer"};
    case quor::HandleKind::SurfaceBuffer: return {"a", "device surface buffer"};
    }
    return {"a", "handle"};
}

}  // namespace

quorSignature::quorSignature(quor::HandleKind kind, void* handle) : signature(kLive), handle_(handle)
{
    LiveHandles& live = liveHandles();
    std::lock_guard<std::mutex> guard(live.lock);
    life_ = ++live.lastLife;
    live.handles.emplace(handle_, LiveHandle{this, kind, life_});
}

quorSignature::~quorSignature()
{
    clear();
    LiveHandles& live = liveHandles();
    std::lock_guard<std::mutex> guard(live.lock);
    live.handles.erase(handle_);
}

bool quorSignature::isLive(const void* handle, quor::HandleKind kind) noexcept
{
    const auto entry = liveAt(handle);
    return entry && entry->kind == kind;
}

void quorSignature::check(const void* handle, quor::HandleKind kind, const char* argument)
{
    if (handle == nullptr) QUOR_THROW_REASON(QUOR_INVALID_HANDLE, "%s is null", argument);
    const auto entry = liveAt(handle);
    const KindName expected = kindName(kind);
    if (!entry) QUOR_THROW_REASON(QUOR_INVALID_HANDLE, "the %s is not a live %s", argument, expected.name);
    if (entry->kind != kind) {
        const KindName actual = kindName(entry->kind);
        QUOR_THROW_REASON(QUOR_INVALID_HANDLE, "the %s is %s %s, not %s %s", argument, actual.article, actual.name,
                          expected.article, expected.name);
    }
}

void quorSignature::check(const void* handle, uint64_t life)
{
    const auto entry = liveAt(handle);
    if (!entry || entry->life != life)
        QUOR_THROW_REASON(QUOR_INVALID_HANDLE, "the source buffer is gone: the component that owned it was destroyed");
}
