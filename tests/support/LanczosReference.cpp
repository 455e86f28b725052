/*
 * Resizes a double-precision image with a three-lobe Lanczos filter in two separable passes.
 * tapsOf precomputes, for each output sample along one axis, the first source index and weights
 * normalised to sum 1. lanczosResize applies the vertical taps into an intermediate image of
 * source width and destination height, optionally rounded to levels by toLevel, then the
 * horizontal taps into the result. The final pass stays unrounded, so callers choose how to
 * quantise it.
 */
#include "support/LanczosReference.h"

#include <algorithm>
#include <cmath>

namespace quor_test {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLobes = 3.0;

double sinc(double x)
{
    // Returns 1 at zero, the limit of sin(pi x)/(pi x), instead of dividing zero by zero.
    return x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
}

double lanczos(double x)
{
    return std::fabs(x) < kLobes ? sinc(x) * sinc(x / kLobes) : 0.0;
}

struct Taps {
    int first = 0;
    std::vector<double> weights;  // normalised to sum 1
};

// Source samples and weights of every output sample of one direction: the
// output centre maps to (i + 0.5) / scale in the source; when shrinking the
// filter widens by 1 / scale.
std::vector<Taps> tapsOf(uint32_t srcSize, uint32_t dstSize)
{
    const double scale = static_cast<double>(dstSize) / srcSize;
    const double support = kLobes * std::max(1.0, 1.0 / scale);
    const double stretch = std::min(1.0, scale);
    std::vector<Taps> result(dstSize);
    for (uint32_t i = 0; i < dstSize; ++i) {
        const double centre = (i + 0.5) / scale;
        // Adding 0.5 before trunc rounds each window end to the nearest index, and both ends are
        // clamped to the source. Example: 4 to 2 samples gives scale 0.5, support 6 and stretch
        // 0.5; for i = 0 the centre is 1.0, first is max(0, -4) = 0 and end is min(4, 7) = 4, so
        // the kernel arguments are -0.25, 0.25, 0.75 and 1.25.
        const int first = std::max(0, static_cast<int>(std::trunc(centre - support + 0.5)));
        const int end = std::min(static_cast<int>(srcSize), static_cast<int>(std::trunc(centre + support + 0.5)));
        Taps& taps = result[i];
        taps.first = first;
        double total = 0.0;
        for (int s = first; s < end; ++s) {
            taps.weights.push_back(lanczos((s + 0.5 - centre) * stretch));
            total += taps.weights.back();
        }
        // Dividing by the total keeps a flat image flat, also at the edges where clamping drops
        // taps.
        for (double& w : taps.weights) w /= total;
    }
    return result;
}

}  // namespace

ReferenceImage lanczosResize(const ReferenceImage& source, uint32_t dstWidth, uint32_t dstHeight,
                             uint32_t storedMaximum)
{
    const std::vector<Taps> vertical = tapsOf(source.height, dstHeight);
    const std::vector<Taps> horizontal = tapsOf(source.width, dstWidth);
    const uint32_t channels = source.channels;

    ReferenceImage columns{source.width, dstHeight, channels, {}};
    columns.samples.assign(size_t{source.width} * dstHeight * channels, 0.0);
    for (uint32_t y = 0; y < dstHeight; ++y)
        for (uint32_t x = 0; x < source.width; ++x)
            for (uint32_t c = 0; c < channels; ++c) {
                double sum = 0.0;
                for (size_t k = 0; k < vertical[y].weights.size(); ++k)
                    sum += vertical[y].weights[k] * source.at(x, static_cast<uint32_t>(vertical[y].first + k), c);
                // A storedMaximum of 0 keeps the intermediate in full precision.
                columns.samples[(size_t{y} * source.width + x) * channels + c] =
                    storedMaximum != 0 ? toLevel(sum, storedMaximum) : sum;
            }

    ReferenceImage result{dstWidth, dstHeight, channels, {}};
    result.samples.assign(size_t{dstWidth} * dstHeight * channels, 0.0);
    for (uint32_t y = 0; y < dstHeight; ++y)
        for (uint32_t x = 0; x < dstWidth; ++x)
            for (uint32_t c = 0; c < channels; ++c) {
                double sum = 0.0;
                for (size_t k = 0; k < horizontal[x].weights.size(); ++k)
                    sum += horizontal[x].weights[k] * columns.at(static_cast<uint32_t>(horizontal[x].first + k), y, c);
                result.samples[(size_t{y} * dstWidth + x) * channels + c] = sum;
            }
    return result;
}

uint32_t toLevel(double sample, uint32_t maxValue)
{
    // floor(x + 0.5) rounds halves up: 2.5 gives 3, -0.4 gives 0 after clamping, and 300.2 with
    // maxValue 255 gives 255.
    const double rounded = std::floor(sample + 0.5);
    return static_cast<uint32_t>(std::clamp(rounded, 0.0, static_cast<double>(maxValue)));
}

}  // namespace quor_test
