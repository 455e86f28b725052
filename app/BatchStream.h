// A batch streamed through three stages, each item processed in list order:
// load on worker threads, several items at once, process on the calling
// thread, save on one more worker thread, so that loading the next items and
// saving finished ones overlap the processing. At most `window` loaded items
// are alive at once (waiting, being loaded or being processed); the results
// live in a fixed pool that process fills and save gives back. Memory stays
// within that, whatever the number of items.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "BoundedQueue.h"
#include "OrderedWindow.h"

namespace quor_app {

// What process made of an item: a result to save, nothing to save, or the end of the batch.
enum class BatchStep { Save, Skip, Stop };

template <typename Loaded, typename Result>
struct BatchStages {
    std::function<Loaded(size_t index)> load;                        // loader threads, concurrently
    std::function<BatchStep(Loaded& item, Result& result)> process;  // calling thread
    std::function<void(Result& result)> save;                        // saver thread
};

// Streams items 0 .. count - 1 with `loaders` loader threads. True when
// every item was processed; false when process stopped the batch (the
// results it made before are still saved; items loaded ahead are dropped).
// An exception of a stage ends the batch the same way and is rethrown once
// every worker has ended.
template <typename Loaded, typename Result>
bool streamBatch(size_t count, size_t loaders, size_t window, std::vector<Result>& results,
                 const BatchStages<Loaded, Result>& stages)
{
    OrderedWindow<Loaded> loaded(count, window);
    BoundedQueue<size_t> spare(results.size());  // indices of results free to fill
    BoundedQueue<size_t> filled(results.size());  // indices of results to save, in order
    for (size_t i = 0; i < results.size(); ++i) spare.push(i);
    std::vector<std::exception_ptr> loadErrors(loaders > 0 ? loaders : 1);
    std::exception_ptr saveError;
    std::exception_ptr processError;

    // A loader that fails closes the window: the processing then finds no item.
    const auto loadItems = [&](std::exception_ptr& error) {
        try {
            while (const std::optional<size_t> index = loaded.claim()) loaded.put(*index, stages.load(*index));
        } catch (...) {
            error = std::current_exception();
            loaded.close();
        }
    };
    const auto saveItems = [&] {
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
    };
    std::vector<std::thread> workers;
    const auto endWorkers = [&] {
        loaded.close();
        filled.close();
        for (std::thread& worker : workers) worker.join();
    };
    try {
        for (std::exception_ptr& error : loadErrors) workers.emplace_back(loadItems, std::ref(error));
        workers.emplace_back(saveItems);
    } catch (...) {  // no thread to be had
        endWorkers();
        throw;
    }

    bool completed = true;
    try {
        for (size_t i = 0; i < count && completed; ++i) {
            std::optional<Loaded> item = loaded.take();
            const std::optional<size_t> slot = item ? spare.pop() : std::nullopt;
            if (!slot) {  // a worker ended early
                completed = false;
                break;
            }
            const BatchStep step = stages.process(*item, results[*slot]);
            item.reset();  // the input is done with: free it, and its place, before waiting on the saver
            loaded.release();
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
    endWorkers();
    if (processError) std::rethrow_exception(processError);
    for (const std::exception_ptr& error : loadErrors)
        if (error) std::rethrow_exception(error);
    if (saveError) std::rethrow_exception(saveError);
    return completed;
}

}  // namespace quor_app
