// One image streamed through the resize in bands of result rows: a thread
// decodes the source rows of the next bands into a small ring of buffers
// while this thread resizes a band and another encodes the bands before it.
// Memory then follows the bands, not the image: a few bands of source and
// result rows, whatever the image's height.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "quorsdk.h"

namespace quor_app {

// Result rows of a band, and the source rows they need.
struct Band {
    uint32_t firstRow = 0;
    uint32_t rowCount = 0;
    uint32_t sourceFirstRow = 0;
    uint32_t sourceRowCount = 0;
};

struct BandPlan {
    std::vector<Band> bands;  // top to bottom, covering every result row
    uint32_t sourceHeight = 0;
    uint32_t maxSourceRows = 0;
    uint32_t maxRows = 0;
};

// Result rows a band holds: few enough that the buffers stay small, enough
// that the filter windows the bands share are a small part of their rows.
constexpr uint32_t kBandRows = 64;
// Source rows a band needs at most, about: a strong shrink gets fewer result
// rows a band.
constexpr uint32_t kBandSourceRows = 256;

// The bands of the layout of a width x height source
// (quorResizeGetBandSource): kBandRows result rows each, or as few as keep
// them within kBandSourceRows source rows (at least one). Nothing where the
// layout cannot be banded (a pad), or where the bands would read the source
// rows more than twice over.
std::optional<BandPlan> planBands(uint32_t width, uint32_t height, const quorResizeLayout_t& layout);

// What the three threads do, each failure with the status to end the stream with.
struct BandStages {
    // Decoding thread: the next count source rows, in order, at the source pitch.
    std::function<quorStatus_t(uint8_t* rows, uint32_t count)> read;
    // This thread: the band's result rows from its source rows (the band's
    // first source row first), at the result pitch.
    std::function<quorStatus_t(const Band& band, const uint8_t* source, uint8_t* result)> resize;
    // Encoding thread: the band's result rows, in order.
    std::function<quorStatus_t(const uint8_t* rows, uint32_t count)> write;
};

// Which stage ended a stream, and its status.
struct BandOutcome {
    enum class Stage { None, Read, Resize, Write } stage = Stage::None;
    quorStatus_t status = QUOR_OK;
};

// Streams the plan's bands through the stages, with source buffers of
// sourcePitch and result buffers of resultPitch (page-locked host memory).
// The first failure ends the stream: the bands before it are still written.
// Throws std::bad_alloc when there is no memory for the buffers, and what a
// stage throws.
BandOutcome streamBands(const BandPlan& plan, uint32_t sourcePitch, uint32_t resultPitch, const BandStages& stages);

}  // namespace quor_app
