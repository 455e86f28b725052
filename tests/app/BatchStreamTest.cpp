// The streamed batch: order, the bound on the items alive at once, and how a
// stop or a failing stage ends it.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/BatchStream.h"

namespace {

using quor_app::BatchStages;
using quor_app::BatchStep;
using quor_app::streamBatch;

// Counts the items alive at once, as a loader sees the images it has made and
// not yet seen freed.
struct Census {
    std::atomic<int> alive{0};
    std::atomic<int> most{0};
    std::atomic<int> loaded{0};
};

class Tracked {
public:
    Tracked() = default;
    // Items cost more or less to make, so that several loaders finish out of order.
    Tracked(Census& census, size_t index) : census_(&census), index_(index), payload_((1 << 14) << index % 3, 1)
    {
        ++census.loaded;
        const int now = ++census.alive;
        int most = census.most.load();
        while (now > most && !census.most.compare_exchange_weak(most, now)) {
        }
    }
    Tracked(Tracked&& other) noexcept
        : census_(other.census_), index_(other.index_), payload_(std::move(other.payload_))
    {
        other.census_ = nullptr;
    }
    Tracked& operator=(Tracked&&) = delete;
    ~Tracked()
    {
        if (census_ != nullptr) --census_->alive;
    }
    size_t index() const { return index_; }
    // Some work on the payload, so that the loader tends to run ahead.
    int checksum() const
    {
        int sum = 0;
        for (int i = 0; i < 8; ++i)
            for (char byte : payload_) sum += byte;
        return sum;
    }

private:
    Census* census_ = nullptr;
    size_t index_ = 0;
    std::vector<char> payload_;
};

struct Result {
    size_t index = 0;
};

struct Record {
    std::mutex mutex;
    std::vector<size_t> processed;
    std::vector<size_t> saved;
};

BatchStages<Tracked, Result> stages(Census& census, Record& record, size_t stopAt = SIZE_MAX, size_t skipEvery = 0)
{
    return {
        [&census](size_t index) { return Tracked(census, index); },
        [&record, stopAt, skipEvery](Tracked& item, Result& result) {
            EXPECT_GT(item.checksum(), 0);
            record.processed.push_back(item.index());
            if (item.index() == stopAt) return BatchStep::Stop;
            result.index = item.index();
            return skipEvery != 0 && item.index() % skipEvery == 0 ? BatchStep::Skip : BatchStep::Save;
        },
        [&record](Result& result) {
            std::lock_guard<std::mutex> lock(record.mutex);
            record.saved.push_back(result.index);
        },
    };
}

std::vector<size_t> upTo(size_t count, size_t skipEvery = 0)
{
    std::vector<size_t> indices;
    for (size_t i = 0; i < count; ++i)
        if (skipEvery == 0 || i % skipEvery != 0) indices.push_back(i);
    return indices;
}

}  // namespace

TEST(BatchStream, EveryItemInOrderWithinTheBound)
{
    struct Case {
        size_t loaders;
        size_t window;
    };
    for (const Case c : {Case{1, 1}, Case{1, 3}, Case{2, 1}, Case{2, 3}, Case{3, 4}}) {
        SCOPED_TRACE(std::to_string(c.loaders) + " loaders, window " + std::to_string(c.window));
        Census census;
        Record record;
        std::vector<Result> results(2);
        ASSERT_TRUE(streamBatch(200, c.loaders, c.window, results, stages(census, record, SIZE_MAX, 7)));
        EXPECT_EQ(record.processed, upTo(200));
        EXPECT_EQ(record.saved, upTo(200, 7));
        // Waiting, being loaded, being processed: never more than the window.
        EXPECT_LE(census.most.load(), static_cast<int>(c.window));
        EXPECT_EQ(census.alive.load(), 0);
    }
}

TEST(BatchStream, StopEndsTheBatchAndKeepsWhatWasDone)
{
    for (const size_t loaders : {1u, 2u}) {
        SCOPED_TRACE(std::to_string(loaders) + " loaders");
        Census census;
        Record record;
        std::vector<Result> results(2);
        EXPECT_FALSE(streamBatch(1000, loaders, 2, results, stages(census, record, 5)));
        EXPECT_EQ(record.processed, upTo(6));
        EXPECT_EQ(record.saved, upTo(5));  // everything before the stop is saved
        // The loaders stopped too: at most a window beyond the stop.
        EXPECT_LE(census.loaded.load(), 6 + 2);
        EXPECT_EQ(census.alive.load(), 0);
    }
}

TEST(BatchStream, AFailingStageEndsTheBatchAndIsRethrown)
{
    for (const char* failing : {"load", "process", "save"}) {
        SCOPED_TRACE(failing);
        const std::string stage = failing;
        Census census;
        Record record;
        BatchStages<Tracked, Result> throwing = stages(census, record);
        const auto inner = throwing;
        if (stage == "load") {
            throwing.load = [&](size_t index) {
                if (index == 3) throw std::runtime_error("load");
                return inner.load(index);
            };
        } else if (stage == "process") {
            throwing.process = [&](Tracked& item, Result& result) {
                if (item.index() == 3) throw std::runtime_error("process");
                return inner.process(item, result);
            };
        } else {
            throwing.save = [&](Result& result) {
                if (result.index == 3) throw std::runtime_error("save");
                inner.save(result);
            };
        }
        std::vector<Result> results(2);
        EXPECT_THROW(streamBatch(1000, 2, 2, results, throwing), std::runtime_error);
        EXPECT_LE(record.processed.size(), 3u + 2u);  // the save stage may be behind by the two results
        EXPECT_EQ(census.alive.load(), 0);
    }
}
