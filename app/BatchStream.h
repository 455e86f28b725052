// A batch streamed through three stages, each item in list order: load on a
// worker thread, process on the calling thread, save on a second worker
// thread, so that loading the next items and saving finished ones overlap
// the processing. At most `depth` loaded items wait for the processing, so at
// most depth + 2 are alive at once (one more being loaded, one being
// processed); the results live in a fixed pool that process fills and save
// gives back. Memory stays within that, whatever the number of items.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "app/BoundedQueue.h"

namespace quor_app {

// What process made of an item: a result to save, nothing to save, or the end of the batch.
enum class BatchStep { Save, Skip, Stop };

template <typename Loaded, typename Result>
struct BatchStages {
    std::function<Loaded(size_t index)> load;                     // worker thread
    std::function<BatchStep(Loaded& item, Result& result)> process;  // calling thread
    std::function<void(Result& result)> save;                     // worker thread
};

// Streams items 0 .. count - 1. True when every item was processed; false
// when process stopped the batch (the results it made before are still
// saved; items loaded ahead are dropped). An exception of a stage ends the
// batch the same way and is rethrown once both workers have ended.
template <typename Loaded, typename Result>
bool streamBatch(size_t count, size_t depth, std::vector<Result>& results, const BatchStages<Loaded, Result>& stages)
{
    BoundedQueue<Loaded> loaded(depth);
    BoundedQueue<size_t> spare(results.size());  // indices of results free to fill
    BoundedQueue<size_t> filled(results.size());  // indices of results to save, in order
    for (size_t i = 0; i < results.size(); ++i) spare.push(i);
    std::exception_ptr loadError;
    std::exception_ptr saveError;
    std::exception_ptr processError;

    std::thread loader([&] {
        try {
            for (size_t i = 0; i < count && loaded.push(stages.load(i)); ++i) {
            }
        } catch (...) {
            loadError = std::current_exception();
        }
        loaded.close();
    });
    std::thread saver([&] {
        try {
            while (const std::optional<size_t> slot = filled.pop()) {
                stages.save(results[*slot]);
                spare.push(*slot);
            }
        } catch (...) {
            saveError = std::current_exception();
        }
        // A saver that ends early must not leave the processing waiting for a result.
        spare.close();
        filled.close();
    });

    bool completed = true;
    try {
        for (size_t i = 0; i < count && completed; ++i) {
            std::optional<Loaded> item = loaded.pop();
            const std::optional<size_t> slot = item ? spare.pop() : std::nullopt;
            if (!slot) {  // a worker ended early
                completed = false;
                break;
            }
            const BatchStep step = stages.process(*item, results[*slot]);
            item.reset();  // the input is done with: free it before waiting on the saver
            if (step == BatchStep::Save) {
                completed = filled.push(*slot);
            } else {
                spare.push(*slot);
                completed = step == BatchStep::Skip;
            }
        }
    } catch (...) {
        processError = std::current_exception();
        completed = false;
    }
    loaded.close();
    filled.close();
    loader.join();
    saver.join();
    for (const std::exception_ptr& error : {processError, loadError, saveError})
        if (error) std::rethrow_exception(error);
    return completed;
}

}  // namespace quor_app
