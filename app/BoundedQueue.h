// A queue of at most `capacity` items between threads: push waits for room,
// pop waits for an item, and close ends both waits for good.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace quor_app {

template <typename T>
class BoundedQueue {
public:
    explicit BoundedQueue(size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}

    // Waits for room and appends the item; false, with the item dropped, once closed.
    bool push(T item)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        roomFreed_.wait(lock, [this] { return closed_ || items_.size() < capacity_; });
        if (closed_) return false;
        items_.push_back(std::move(item));
        itemAdded_.notify_one();
        return true;
    }

    // Waits for the first item; nothing once the queue is closed and empty.
    std::optional<T> pop()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        itemAdded_.wait(lock, [this] { return closed_ || !items_.empty(); });
        if (items_.empty()) return std::nullopt;
        std::optional<T> item(std::move(items_.front()));
        items_.pop_front();
        roomFreed_.notify_one();
        return item;
    }

    // Later pushes fail; pops take what is left, then return nothing.
    void close()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        roomFreed_.notify_all();
        itemAdded_.notify_all();
    }

private:
    const size_t capacity_;
    std::mutex mutex_;
    std::condition_variable roomFreed_;
    std::condition_variable itemAdded_;
    std::deque<T> items_;
    bool closed_ = false;
};

}  // namespace quor_app
