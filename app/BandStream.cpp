#include "BandStream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>

#include "BatchStream.h"
#include "BoundedQueue.h"
#include "ResizerSample.h"

namespace quor_app {

namespace {

// Source bands in memory at once: one being resized, one decoded, one being decoded.
constexpr size_t kSourceBuffers = 3;
// Result bands: one being filled while the others are encoded or wait for it.
constexpr size_t kResultBuffers = 3;

// Buffers of one size, each lent to one holder at a time.
class BufferPool {
public:
    BufferPool(size_t count, uint64_t bytes) : free_(count)
    {
        buffers_.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            buffers_.emplace_back();
            if (buffers_.back().allocate(bytes) != QUOR_OK) throw std::bad_alloc();
            free_.push(i);
        }
    }

    // A buffer back in the pool when its holder is done with it.
    class Lease {
    public:
        Lease(BufferPool& pool, size_t index) : pool_(&pool), index_(index) {}
        Lease(Lease&& other) noexcept : pool_(std::exchange(other.pool_, nullptr)), index_(other.index_) {}
        Lease& operator=(Lease&& other) noexcept
        {
            if (this != &other) {
                giveBack();
                pool_ = std::exchange(other.pool_, nullptr);
                index_ = other.index_;
            }
            return *this;
        }
        ~Lease() { giveBack(); }
        uint8_t* rows() const { return static_cast<uint8_t*>(pool_->buffers_[index_].data()); }

    private:
        void giveBack()
        {
            if (pool_ != nullptr) pool_->free_.push(index_);
            pool_ = nullptr;
        }

        BufferPool* pool_;
        size_t index_;
    };

    // Waits for a free buffer; nothing once the pool is closed.
    std::optional<Lease> take()
    {
        const std::optional<size_t> index = free_.pop();
        if (!index) return std::nullopt;
        return std::optional<Lease>(std::in_place, *this, *index);
    }

private:
    std::vector<PinnedBuffer> buffers_;
    BoundedQueue<size_t> free_;
};

struct SourceBand {
    size_t index = 0;
    quorStatus_t status = QUOR_OK;
    std::optional<BufferPool::Lease> rows;  // the band's source rows, its first source row first
};

struct ResultBand {
    PinnedBuffer rows;
    uint32_t count = 0;
};

// The decoding thread's side: each band's source rows, those it shares with
// the band before moved over from that band's buffer, the others read.
class SourceRows {
public:
    SourceRows(const BandPlan& plan, uint32_t pitch, const BandStages& stages)
        : plan_(plan), pitch_(pitch), stages_(stages), pool_(kSourceBuffers, uint64_t{plan.maxSourceRows} * pitch)
    {
    }

    SourceBand load(size_t index)
    {
        SourceBand item;
        item.index = index;
        // A file that failed is read no further: its bands all fail as it did.
        if ((item.status = failed_) != QUOR_OK) return item;
        const Band& band = plan_.bands[index];
        item.rows = pool_.take();
        if (!item.rows) {
            item.status = QUOR_INTERNAL_ERROR;
            return item;
        }
        uint8_t* rows = item.rows->rows();
        const uint32_t end = band.sourceFirstRow + band.sourceRowCount;
        uint32_t kept = 0;
        if (previous_ != nullptr && band.sourceFirstRow < nextRow_) {
            // The previous buffer is only read by the resize, and not reused
            // until this band is loaded: it may be this very buffer.
            kept = std::min(nextRow_, end) - band.sourceFirstRow;
            std::memmove(rows, previous_ + uint64_t{band.sourceFirstRow - previousFirstRow_} * pitch_,
                         uint64_t{kept} * pitch_);
        }
        item.status = skipTo(band.sourceFirstRow);
        if (item.status == QUOR_OK && end > nextRow_)
            item.status = stages_.read(rows + uint64_t{kept} * pitch_, end - nextRow_);
        nextRow_ = std::max(nextRow_, end);
        previous_ = rows;
        previousFirstRow_ = band.sourceFirstRow;
        // Rows no band needs are read all the same: the file is read to its end.
        if (item.status == QUOR_OK && index + 1 == plan_.bands.size()) item.status = skipTo(plan_.sourceHeight);
        failed_ = item.status;
        return item;
    }

private:
    // Reads and drops the rows before row.
    quorStatus_t skipTo(uint32_t row)
    {
        // Made when first needed: most layouts need every row.
        if (nextRow_ < row && !scratch_) scratch_.emplace(1, uint64_t{plan_.maxSourceRows} * pitch_);
        while (nextRow_ < row) {
            const std::optional<BufferPool::Lease> scratch = scratch_->take();
            if (!scratch) return QUOR_INTERNAL_ERROR;
            const uint32_t count = std::min(row - nextRow_, plan_.maxSourceRows);
            if (const quorStatus_t s = stages_.read(scratch->rows(), count); s != QUOR_OK) return s;
            nextRow_ += count;
        }
        return QUOR_OK;
    }

    const BandPlan& plan_;
    const uint32_t pitch_;
    const BandStages& stages_;
    BufferPool pool_;
    std::optional<BufferPool> scratch_;
    uint32_t nextRow_ = 0;  // the first source row not read yet
    const uint8_t* previous_ = nullptr;
    uint32_t previousFirstRow_ = 0;
    quorStatus_t failed_ = QUOR_OK;
};

}  // namespace

std::optional<BandPlan> planBands(uint32_t width, uint32_t height, const quorResizeLayout_t& layout)
{
    const uint64_t rowsWithin = uint64_t{kBandSourceRows} * layout.scaledHeight / std::max(height, 1u);
    const auto rowsPerBand = static_cast<uint32_t>(std::clamp<uint64_t>(rowsWithin, 1, kBandRows));
    BandPlan plan;
    plan.sourceHeight = height;
    for (uint32_t first = 0; first < layout.height; first += rowsPerBand) {
        Band band;
        band.firstRow = first;
        band.rowCount = std::min(rowsPerBand, layout.height - first);
        if (quorResizeGetBandSource(width, height, &layout, band.firstRow, band.rowCount, &band.sourceFirstRow,
                                    &band.sourceRowCount) != QUOR_OK)
            return std::nullopt;
        // Each band's source rows follow on from the band before's.
        if (!plan.bands.empty()) {
            const Band& before = plan.bands.back();
            if (band.sourceFirstRow < before.sourceFirstRow ||
                band.sourceFirstRow + band.sourceRowCount < before.sourceFirstRow + before.sourceRowCount)
                return std::nullopt;
        }
        plan.maxSourceRows = std::max(plan.maxSourceRows, band.sourceRowCount);
        plan.maxRows = std::max(plan.maxRows, band.rowCount);
        plan.bands.push_back(band);
    }
    // Bands that read each source row more than twice over cost more time
    // than their memory saves (a shrink so strong that one result row needs
    // a tall window): such an image is loaded whole.
    uint64_t rowsRead = 0;
    for (const Band& band : plan.bands) rowsRead += band.sourceRowCount;
    if (plan.bands.empty() || rowsRead > uint64_t{2} * height) return std::nullopt;
    return plan;
}

BandOutcome streamBands(const BandPlan& plan, uint32_t sourcePitch, uint32_t resultPitch, const BandStages& stages)
{
    SourceRows source(plan, sourcePitch, stages);
    std::vector<ResultBand> results(kResultBuffers);
    for (ResultBand& result : results)
        if (result.rows.allocate(uint64_t{plan.maxRows} * resultPitch) != QUOR_OK) throw std::bad_alloc();

    BandOutcome outcome;
    BandOutcome writeOutcome;  // the encoding thread's, read once it has ended
    std::atomic<bool> writeFailed{false};
    const BatchStages<SourceBand, ResultBand> batchStages{
        [&source](size_t index) { return source.load(index); },
        [&](SourceBand& item, ResultBand& result) {
            if (item.status != QUOR_OK) {
                outcome = {BandOutcome::Stage::Read, item.status};
                return BatchStep::Stop;
            }
            // The file being written has failed: the bands after it are not needed.
            if (writeFailed) return BatchStep::Stop;
            const Band& band = plan.bands[item.index];
            if (const quorStatus_t s =
                    stages.resize(band, item.rows->rows(), static_cast<uint8_t*>(result.rows.data()));
                s != QUOR_OK) {
                outcome = {BandOutcome::Stage::Resize, s};
                return BatchStep::Stop;
            }
            result.count = band.rowCount;
            return BatchStep::Save;
        },
        [&](ResultBand& result) {
            if (writeFailed) return;
            if (const quorStatus_t s = stages.write(static_cast<const uint8_t*>(result.rows.data()), result.count);
                s != QUOR_OK) {
                writeOutcome = {BandOutcome::Stage::Write, s};
                writeFailed = true;
            }
        },
    };
    streamBatch(plan.bands.size(), 1, kSourceBuffers, results, batchStages);
    return writeOutcome.status != QUOR_OK ? writeOutcome : outcome;
}

}  // namespace quor_app
