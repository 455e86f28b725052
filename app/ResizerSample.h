// The resize run: loads the images, creates the import, resize and export
// components once, and per image uploads, resizes, downloads, times and saves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/Options.h"
#include "app/RunFailure.h"
#include "imageio/HostImage.h"
#include "quorsdk.h"

namespace quor_app {

struct RunOutcome {
    quorStatus_t status = QUOR_OK;
    size_t skippedImages = 0;  // images not resized: too large, or of another format in a folder
};

// Runs on its own copy of the options, filling in the maxima, the output
// height and the surface format. A failed run ends with one line on stderr
// that says where and why (after the messages of the step that failed).
RunOutcome runResize(ResizerSampleOptions options);

class ResizerSample;

// The steps every run shares; each fills failure when it fails.
// Refuses a run scale factor above the limit, with its message.
quorStatus_t checkScaleFactor(const ResizerSampleOptions& options, double runScale, StepFailure& failure);
// Reopens the trace (which truncates it) and creates the components with the
// scale factor they must accept.
quorStatus_t createRunComponents(ResizerSample& sample, const ResizerSampleOptions& options, double scaleFactor,
                                 StepFailure& failure);
// Destroys the components and closes the trace.
quorStatus_t endRun(ResizerSample& sample, const ResizerSampleOptions& options, StepFailure& failure);

// Page-locked host memory for exported results; released on destruction.
class PinnedBuffer {
public:
    PinnedBuffer() = default;
    PinnedBuffer(PinnedBuffer&& other) noexcept : data_(other.data_) { other.data_ = nullptr; }
    PinnedBuffer& operator=(PinnedBuffer&&) = delete;
    ~PinnedBuffer();

    // QUOR_INSUFFICIENT_HOST_MEMORY when no memory is available.
    quorStatus_t allocate(uint64_t bytes);
    void* data() const { return data_; }

private:
    void* data_ = nullptr;
};

// The object of one run: the three components, created once, the timers and
// the figures of the report. Every SDK call of the run is made through it, on
// the thread that created it (the SDK queues its work on that thread's stream).
class ResizerSample {
public:
    explicit ResizerSample(bool info);
    ResizerSample(const ResizerSample&) = delete;
    ResizerSample& operator=(const ResizerSample&) = delete;
    // Components still alive (a run that ended early) are destroyed here.
    ~ResizerSample();

    // Creates import, resize and export for the options' maxima and output
    // size and prints the device memory they hold.
    quorStatus_t createComponents(const ResizerSampleOptions& options, double scaleFactor);
    // An output buffer for the results: the maximal output height in rows of
    // the output pitch. On failure writes "Memory allocation failed: ...".
    quorStatus_t allocateOutput(PinnedBuffer& buffer) const;

    // Creates the timers; before the first image.
    void startImages();
    // Uploads, resizes and downloads the image RepeatCount times into output
    // (a buffer of allocateOutput), timing each step and printing the image's
    // lines. On failure step names the step that failed.
    quorStatus_t resizeImage(const quor_io::HostImage& image, void* output, uint32_t& resultHeight, RunStep& step);
    // Writes a result of resizeImage to outputName, within the source's sample
    // range (maxValue). Safe to call from another thread than the one
    // resizing: it makes no SDK call.
    quorStatus_t saveResult(std::string outputName, quorSurfaceFormat_t format, uint32_t maxValue,
                            const void* output, uint32_t resultHeight) const;
    // Prints the summary for imageCount images (repetitions and skipped images
    // included) and destroys the timers.
    void finishImages(size_t imageCount);

    // Destroys resize, import and export, in this order; the first failure is returned.
    quorStatus_t destroyComponents();

private:
    struct Timers;

    uint32_t outputPitch() const;

    bool info_;
    ResizerSampleOptions options_;
    double maxScaleFactor_ = 0.0;
    quorImportFromHostHandle_t import_ = nullptr;
    quorResizeHandle_t resize_ = nullptr;
    quorExportToHostHandle_t export_ = nullptr;
    quorDeviceSurfaceBufferHandle_t sourceBuffer_ = nullptr;
    quorDeviceSurfaceBufferHandle_t destinationBuffer_ = nullptr;
    std::unique_ptr<Timers> timers_;
};

}  // namespace quor_app
