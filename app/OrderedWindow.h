// Items 0 .. count - 1 made by several threads in any order and taken by one
// consumer in index order, with at most `width` of them alive at once: made,
// being made, or held by the consumer. A producer claims the next index and
// waits until it lies within the window that starts at the consumer's next
// item; the consumer takes that item and, done with it, releases its place.
// The item the consumer waits for is always within the window, so it is
// always being made or made: the window never deadlocks.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace quor_app {

template <typename T>
class OrderedWindow {
public:
    OrderedWindow(size_t count, size_t width) : count_(count), slots_(width > 0 ? width : 1) {}

    // Producer: the next index to make, once there is room for it; nothing
    // when every index is claimed or the window is closed.
    std::optional<size_t> claim()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (closed_ || claimed_ == count_) return std::nullopt;
        const size_t index = claimed_++;
        changed_.wait(lock, [&] { return closed_ || index < released_ + slots_.size(); });
        if (closed_) return std::nullopt;
        return index;
    }

    // Producer: the item of a claimed index; dropped once the window is closed.
    void put(size_t index, T item)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) return;
        slots_[index % slots_.size()].emplace(std::move(item));
        changed_.notify_all();
    }

    // Consumer: the next item in index order, once made; nothing once the
    // window is closed.
    std::optional<T> take()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        std::optional<T>& slot = slots_[released_ % slots_.size()];
        changed_.wait(lock, [&] { return closed_ || slot.has_value(); });
        if (closed_) return std::nullopt;
        std::optional<T> item = std::move(slot);
        slot.reset();
        return item;
    }

    // Consumer: done with the item taken last (destroyed by now); its place
    // goes to the next index.
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++released_;
        changed_.notify_all();
    }

    // Ends every wait for good and drops the items made but not taken.
    void close()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        for (std::optional<T>& slot : slots_) slot.reset();
        changed_.notify_all();
    }

private:
    const size_t count_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<T>> slots_;
    size_t claimed_ = 0;
    size_t released_ = 0;
    bool closed_ = false;
};

}  // namespace quor_app
