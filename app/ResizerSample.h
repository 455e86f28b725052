// The components of a run and its report: import, resize and export created
// once, and per image the upload, resize and download, timed, with the
// image's lines and the summary at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "OutputSizing.h"
#include "RunFailure.h"
#include "RunPlan.h"
#include "imageio/HostImage.h"
#include "quorsdk.h"

namespace quor_app {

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

// Every SDK call of a run is made through this object, on the thread that
// created it (the SDK queues its work on that thread's stream).
class ResizerSample {
public:
    explicit ResizerSample(const RunPlan& plan);
    ResizerSample(const ResizerSample&) = delete;
    ResizerSample& operator=(const ResizerSample&) = delete;
    // Components still alive (a run that ended early) are destroyed here.
    ~ResizerSample();

    // Creates import, resize and export for images of `format` within the
    // plan's maxima and the sizes, and prints the device memory they hold.
    quorStatus_t createComponents(quorSurfaceFormat_t format, const ComponentSizes& sizes);
    // An output buffer for the results: the maximal output height in rows of
    // the output pitch (of the maximal output width). On failure writes "Memory allocation failed: ...".
    quorStatus_t allocateOutput(PinnedBuffer& buffer) const;

    // Creates the timers; before the first image.
    void startImages();
    // Uploads, resizes (to the image's layout in the plan) and downloads the
    // image `repeat` times into output (a buffer of allocateOutput), timing
    // each step and printing the image's lines. On failure step names the
    // step that failed.
    quorStatus_t resizeImage(const quor_io::HostImage& image, void* output, uint32_t& resultWidth,
                             uint32_t& resultHeight, RunStep& step);
    // Writes a result of resizeImage to outputName, within the source's sample
    // range (maxValue). Safe to call from another thread than the one
    // resizing: it makes no SDK call.
    // metadata goes into file types that hold it (nothing: none).
    quorStatus_t saveResult(std::string outputName, quorSurfaceFormat_t format, uint32_t maxValue,
                            const void* output, uint32_t resultWidth, uint32_t resultHeight,
                            const quor_io::ImageMetadata* metadata) const;
    // Prints the summary for imageCount images (repetitions and skipped images
    // included) and destroys the timers.
    void finishImages(size_t imageCount);

    // Destroys resize, import and export, in this order; the first failure is returned.
    quorStatus_t destroyComponents();

private:
    struct Timers;

    uint32_t outputPitch() const;

    const RunPlan& plan_;
    // The layout of the rows the export writes, and the sizes the components were made for.
    quorSurfaceFormat_t outputFormat_ = QUOR_I8;
    ComponentSizes sizes_;
    quorImportFromHostHandle_t import_ = nullptr;
    quorResizeHandle_t resize_ = nullptr;
    quorExportToHostHandle_t export_ = nullptr;
    quorDeviceSurfaceBufferHandle_t sourceBuffer_ = nullptr;
    quorDeviceSurfaceBufferHandle_t destinationBuffer_ = nullptr;
    std::unique_ptr<Timers> timers_;
};

}  // namespace quor_app
